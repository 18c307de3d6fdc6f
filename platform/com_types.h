// Fixed-width COM scalar types and HRESULT values used across the project.
// The COM "long" is 32 bits here: C++ `long` never stands for it.
#pragma once

#include <cstdint>

using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using BYTE = uint8_t;
using DWORD = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using VARIANT_BOOL = int16_t;
using HRESULT = int32_t;
using VARTYPE = uint16_t;
using WCHAR = wchar_t;
using OLECHAR = wchar_t;
using LPOLESTR = wchar_t*;
using LPCOLESTR = const wchar_t*;

// True is all bits set, not 1, so a VARIANT_BOOL is tested against VARIANT_FALSE or these
// constants rather than against 1.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Reinterprets the 32-bit pattern as signed: a value with the top bit set, such as 0x80004005,
// becomes negative, which is exactly what FAILED tests.
constexpr HRESULT MakeHResult(uint32_t bits) { return static_cast<HRESULT>(bits); }
// Success is the sign bit clear, so S_FALSE and S_MORE_DATA succeed too; code that must tell them
// from S_OK compares with S_OK, as ImplementsAll does with RegistryKeyExists.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr VARIANT_BOOL ToVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004u);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
inline constexpr HRESULT E_HANDLE = MakeHResult(0x80070006u);
// The result CurrentExceptionAsHResult gives for std::bad_alloc, so an allocation failure inside
// CatchAsHResult surfaces as this value.
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005u);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000Bu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHResult(0x8002000Du);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008u);
// Expected from IClassFactory::CreateInstance when an outer unknown is given and anything but
// IUnknown is asked for.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
// CoGetClassObject gives this both for a class with no registered server and for a request that
// allows neither in-process context.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
// CoGetClassObject gives this when the calling thread is in no apartment and no thread is in the
// multithreaded one.
inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0u);
// CoInitializeEx gives this when a thread already in one apartment kind asks for the other; the
// thread's apartment is left unchanged.
inline constexpr HRESULT RPC_E_CHANGED_MODE = MakeHResult(0x80010106u);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHResult(0x8002802Bu);

// A read that stopped before the end of the message: success, more bytes follow.
inline constexpr HRESULT S_MORE_DATA = MakeHResult(0x00040102u);

// Returns hr from the enclosing function when it is a failure.
#define RETURN_IF_FAILED(expr)            \
  do {                                    \
    const HRESULT hr_once_ = (expr);      \
    if (FAILED(hr_once_)) return hr_once_; \
  } while (false)
