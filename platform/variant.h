// VARIANT and SAFEARRAY: the tagged value and the counted multi-dimensional
// array of the COM automation types, in the subset the driver uses.
#pragma once

#include "platform/bstr.h"
#include "platform/export.h"
#include "platform/unknown.h"

enum VarEnum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// Elements are stored with the first index varying fastest. rgsabound[0] is the
// first dimension (the one SafeArrayGetLBound calls 1); it points into the same
// allocation as the header.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  VARTYPE vt;
  SAFEARRAYBOUND* rgsabound;
};

struct VARIANT {
  VARTYPE vt;
  USHORT wReserved1, wReserved2, wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    int intVal;
    unsigned int uintVal;
    BYTE bVal;
    char cVal;
    SHORT iVal;
    USHORT uiVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
    void* byref;
  };
};

extern "C" {
VQ_PLATFORM_API void VariantInit(VARIANT* v);
// Frees what the variant owns (string, array, reference) and leaves it VT_EMPTY.
VQ_PLATFORM_API HRESULT VariantClear(VARIANT* v);
// Deep copy: strings and arrays are duplicated, interfaces AddRef'd.
VQ_PLATFORM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts src to type vt into dest (dest may equal src). Numbers, booleans and
// strings convert among each other (64-bit integers exactly); text is read and
// written in the C locale.
VQ_PLATFORM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

VQ_PLATFORM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, USHORT dims, const SAFEARRAYBOUND* bounds);
VQ_PLATFORM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements);
// Frees the array and its elements; refused with DISP_E_ARRAYISLOCKED while locked.
VQ_PLATFORM_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
VQ_PLATFORM_API ULONG SafeArrayGetDim(SAFEARRAY* psa);
VQ_PLATFORM_API ULONG SafeArrayGetElemsize(SAFEARRAY* psa);
VQ_PLATFORM_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
// dim counts from 1; DISP_E_BADINDEX for a dimension the array does not have.
VQ_PLATFORM_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, ULONG dim, LONG* bound);
VQ_PLATFORM_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, ULONG dim, LONG* bound);
VQ_PLATFORM_API HRESULT SafeArrayLock(SAFEARRAY* psa);
VQ_PLATFORM_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
VQ_PLATFORM_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
VQ_PLATFORM_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// Changes the last dimension (elements kept in place, new ones zeroed, dropped
// ones freed). Refused while locked.
VQ_PLATFORM_API HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* last_bound);
// Copies one element in or out (strings and variants deep-copied).
VQ_PLATFORM_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* value);
VQ_PLATFORM_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* value);
// Deep copy of the array and its elements.
VQ_PLATFORM_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);
VQ_PLATFORM_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** element);
}

// Scoped owner of one SAFEARRAY.
class CSafeArray {
 public:
  CSafeArray() = default;
  explicit CSafeArray(SAFEARRAY* psa) : psa_(psa) {}
  CSafeArray(const CSafeArray&) = delete;
  CSafeArray& operator=(const CSafeArray&) = delete;
  ~CSafeArray() { Reset(); }
  SAFEARRAY* Get() const { return psa_; }
  SAFEARRAY** ReleaseAndGetAddressOf() {
    Reset();
    return &psa_;
  }
  SAFEARRAY* Detach() {
    SAFEARRAY* p = psa_;
    psa_ = nullptr;
    return p;
  }
  void Reset() {
    if (psa_) SafeArrayDestroy(psa_);
    psa_ = nullptr;
  }

 private:
  SAFEARRAY* psa_ = nullptr;
};

// Scoped owner of one VARIANT.
class CVariant : public VARIANT {
 public:
  CVariant() { VariantInit(this); }
  CVariant(const CVariant&) = delete;
  CVariant& operator=(const CVariant&) = delete;
  ~CVariant() { VariantClear(this); }
};
