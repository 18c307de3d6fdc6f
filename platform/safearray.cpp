/*
 * Implements the SAFEARRAY calls of the automation API over malloc. An array's descriptor, its
 * bounds and, at first, its data share one allocation. Strings, VARIANTs and interface pointers
 * are owned by the array, so destroying, shrinking, copying and storing into it free, copy or
 * reference-count them. Creation checks that the byte total fits in 32 bits before allocating.
 * Redim moves inline data to its own block, and Destroy frees that block only when pvData no
 * longer points into the descriptor. The lock count guards Destroy and Redim, and AccessData and
 * UnaccessData pair by each taking or dropping one lock.
 */
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/variant.h"

namespace {

// Bytes per element of each supported type; 0 marks a type an array cannot hold, which NewArray
// turns into a null result.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(IUnknown*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

// Total element count, or false on overflow.
bool ElementCount(USHORT dims, const SAFEARRAYBOUND* bounds, size_t* count) {
  // Starts at 1 so the result is the product of the dimensions' counts, and one empty dimension
  // makes it 0. The check keeps the product within 32 bits: counts 65536 and 65537 fail, since
  // 65536 exceeds UINT32_MAX / 65537 = 65535.
  size_t n = 1;
  for (USHORT d = 0; d < dims; ++d) {
    const size_t c = bounds[d].cElements;
    if (c != 0 && n > std::numeric_limits<uint32_t>::max() / c) return false;
    n *= c;
  }
  *count = n;
  return true;
}

size_t TotalElements(const SAFEARRAY* psa) {
  // ElementCount does not write on overflow, so the result is then 0.
  size_t n = 0;
  ElementCount(psa->cDims, psa->rgsabound, &n);
  return n;
}

// The types whose slots hold something the array must free or release.
bool OwnsElements(VARTYPE vt) { return vt == VT_BSTR || vt == VT_VARIANT || vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// Each slot in [from, to) is left null after its release, so a later clear or destroy over the
// same range finds nothing to free twice.
void ClearElements(VARTYPE vt, void* data, size_t from, size_t to, ULONG size) {
  if (!OwnsElements(vt)) return;
  auto* bytes = static_cast<char*>(data);
  for (size_t i = from; i < to; ++i) {
    void* element = bytes + i * size;
    if (vt == VT_BSTR) {
      BSTR* b = static_cast<BSTR*>(element);
      SysFreeString(*b);
      *b = nullptr;
    } else if (vt == VT_VARIANT) {
      VariantClear(static_cast<VARIANT*>(element));
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
      IUnknown** p = static_cast<IUnknown**>(element);
      if (*p) (*p)->Release();
      *p = nullptr;
    }
  }
}

// An array's elements live in the allocation of its descriptor, after the
// bounds, until a Redim moves them to a block of their own.
constexpr size_t kDataAlignment = alignof(std::max_align_t);

size_t DescriptorBytes(USHORT dims) {
  // Rounds up to max_align_t's alignment so inline data suits any element type; with an alignment
  // of 16, a 40-byte descriptor and bounds would take 48.
  const size_t bytes = sizeof(SAFEARRAY) + dims * sizeof(SAFEARRAYBOUND);
  return (bytes + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
}

// Comparing pvData with this address tells whether the data still shares the descriptor's
// allocation.
void* InlineData(SAFEARRAY* psa, USHORT dims) { return reinterpret_cast<char*>(psa) + DescriptorBytes(dims); }
void* InlineData(SAFEARRAY* psa) { return InlineData(psa, psa->cDims); }

// Up to this size a descriptor and its data come from malloc, with only the
// data zeroed (calloc bypasses the allocator's per-thread cache); above it
// calloc may skip the zeroing of fresh pages.
constexpr size_t kSmallArrayBytes = 4096;

// A descriptor of dims dimensions with data_bytes of zeroed data after it;
// every field but pvData and rgsabound zero.
SAFEARRAY* NewDescriptor(USHORT dims, size_t data_bytes) {
  const size_t total = DescriptorBytes(dims) + data_bytes;
  // A large block comes zeroed from calloc; a small one has its descriptor reset by assignment and
  // its data by memset, leaving the bounds and padding between them for NewArray to fill.
  if (total > kSmallArrayBytes) return static_cast<SAFEARRAY*>(std::calloc(1, total));
  auto* psa = static_cast<SAFEARRAY*>(std::malloc(total));
  if (!psa) return nullptr;
  *psa = SAFEARRAY{};
  std::memset(InlineData(psa, dims), 0, data_bytes);
  return psa;
}

// An array of vt over the checked bounds, which hold count elements in all.
SAFEARRAY* NewArray(VARTYPE vt, USHORT dims, const SAFEARRAYBOUND* bounds, size_t count) {
  const ULONG size = ElementSize(vt);
  // The byte total must fit in 32 bits, and a type with no size is refused.
  if (size == 0 || count > std::numeric_limits<uint32_t>::max() / size) return nullptr;
  // Always room for one element, so an empty array still has data to lock.
  const size_t data_bytes = (count == 0 ? 1 : count) * size;
  SAFEARRAY* const psa = NewDescriptor(dims, data_bytes);
  if (!psa) return nullptr;
  // The bounds sit right after the struct, inside the room DescriptorBytes reserved for them.
  psa->rgsabound = reinterpret_cast<SAFEARRAYBOUND*>(reinterpret_cast<char*>(psa) + sizeof(SAFEARRAY));
  std::copy_n(bounds, dims, psa->rgsabound);
  psa->cDims = dims;
  psa->cbElements = size;
  psa->vt = vt;
  // Data starts inline; ResizedData and SafeArrayDestroy test this address to tell inline data
  // from a separate block.
  psa->pvData = InlineData(psa);
  return psa;
}

// Dimension 0 varies fastest: each index, made relative to its lower bound, is scaled by the
// product of the earlier counts. Bounds {3 from 1} and {4 from 0} with indices {2, 3} give 1 + 3 *
// 3 = 10 elements in.
HRESULT Offset(SAFEARRAY* psa, const LONG* indices, size_t* offset) {
  if (!psa || !indices) return E_INVALIDARG;
  size_t index = 0;
  size_t stride = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& b = psa->rgsabound[d];
    // Done in 64 bits, so an index far below a negative lower bound cannot wrap into range.
    const int64_t rel = static_cast<int64_t>(indices[d]) - b.lLbound;
    if (rel < 0 || rel >= static_cast<int64_t>(b.cElements)) return DISP_E_BADINDEX;
    index += static_cast<size_t>(rel) * stride;
    stride *= b.cElements;
  }
  *offset = index * psa->cbElements;
  return S_OK;
}

// The array's data resized from old_count to new_count elements, the
// elements past new_count cleared; null when there is no memory. Inline data
// moves to a block of its own.
void* ResizedData(SAFEARRAY* psa, size_t old_count, size_t new_count) {
  // One element at least, as in NewArray, so a count of 0 still gets a block.
  const size_t new_bytes = (new_count == 0 ? 1 : new_count) * psa->cbElements;
  // Inline data is part of the descriptor's allocation and cannot be realloc'ed, so the surviving
  // elements are copied to a fresh block instead.
  const bool inline_data = psa->pvData == InlineData(psa);
  void* data = inline_data ? std::malloc(new_bytes) : nullptr;
  if (inline_data) {
    if (!data) return nullptr;
    std::memcpy(data, psa->pvData, std::min(old_count, new_count) * psa->cbElements);
  }
  // The dropped tail is released while its bytes still exist, before realloc can shrink them away.
  if (new_count < old_count) ClearElements(psa->vt, psa->pvData, new_count, old_count, psa->cbElements);
  if (!inline_data) data = std::realloc(psa->pvData, new_bytes);
  return data;
}

}  // namespace

extern "C" {

SAFEARRAY* SafeArrayCreate(VARTYPE vt, USHORT dims, const SAFEARRAYBOUND* bounds) {
  size_t count = 0;
  // No dimensions, no bounds or an overflowing count give null.
  if (dims == 0 || !bounds || !ElementCount(dims, bounds, &count)) return nullptr;
  return NewArray(vt, dims, bounds, count);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements) {
  // A single 32-bit count cannot overflow ElementCount, so NewArray's check of the byte total is
  // the only one needed.
  const SAFEARRAYBOUND bound{elements, lower_bound};
  return NewArray(vt, 1, &bound, elements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  // Null counts as nothing to destroy; a locked array is refused and left whole.
  if (!psa) return S_OK;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  // Owned elements go first, then the block Redim may have made, then the descriptor, which also
  // holds any inline data.
  if (OwnsElements(psa->vt)) ClearElements(psa->vt, psa->pvData, 0, TotalElements(psa), psa->cbElements);
  if (psa->pvData != InlineData(psa)) std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

ULONG SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
ULONG SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
  if (!psa || !vt) return E_INVALIDARG;
  *vt = psa->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, ULONG dim, LONG* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  // Dimensions are numbered from 1 here, against rgsabound's slots from 0.
  if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
  *bound = psa->rgsabound[dim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, ULONG dim, LONG* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
  // Lower bound plus count minus 1, in 64 bits; an empty dimension gives one below its lower
  // bound, so lower 0 gives -1.
  const SAFEARRAYBOUND& b = psa->rgsabound[dim - 1];
  *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // The count stops at 0xFFFF; a further lock is refused instead of wrapping to 0.
  if (psa->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
  if (!psa || !data) return E_INVALIDARG;
  // The lock keeps the returned pointer valid against Redim and Destroy until
  // SafeArrayUnaccessData.
  RETURN_IF_FAILED(SafeArrayLock(psa));
  *data = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// Only the last, slowest-varying dimension changes, so existing elements keep both their offsets
// and their indices; growth appends zeroed slots, shrinking releases the tail.
HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* last_bound) {
  if (!psa || !last_bound) return E_INVALIDARG;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  SAFEARRAYBOUND& last = psa->rgsabound[psa->cDims - 1];
  const size_t old_count = TotalElements(psa);
  // Kept so that every failure path restores the old bound and leaves the array as it was.
  const SAFEARRAYBOUND saved = last;
  last = *last_bound;
  size_t new_count = 0;
  // The new total must fit in 32 bits both as a count and in bytes.
  if (!ElementCount(psa->cDims, psa->rgsabound, &new_count) ||
      new_count > std::numeric_limits<uint32_t>::max() / psa->cbElements) {
    last = saved;
    return E_OUTOFMEMORY;
  }
  void* data = ResizedData(psa, old_count, new_count);
  if (!data) {
    last = saved;
    return E_OUTOFMEMORY;
  }
  psa->pvData = data;
  // Zeroed slots read as null strings, VT_EMPTY variants or null interface pointers.
  if (new_count > old_count) {
    std::memset(static_cast<char*>(data) + old_count * psa->cbElements, 0,
                (new_count - old_count) * psa->cbElements);
  }
  return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** element) {
  if (!element) return E_INVALIDARG;
  size_t offset = 0;
  RETURN_IF_FAILED(Offset(psa, indices, &offset));
  *element = static_cast<char*>(psa->pvData) + offset;
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* value) {
  void* element = nullptr;
  RETURN_IF_FAILED(SafeArrayPtrOfIndex(psa, indices, &element));
  // The array stores its own copy, with the length from SysStringLen so embedded NULs survive, and
  // frees the string it replaces; the caller keeps its source.
  if (psa->vt == VT_BSTR) {
    BSTR source = const_cast<BSTR>(static_cast<const wchar_t*>(value));
    BSTR copy = nullptr;
    if (source) {
      copy = SysAllocStringLen(source, SysStringLen(source));
      if (!copy) return E_OUTOFMEMORY;
    }
    BSTR* slot = static_cast<BSTR*>(element);
    SysFreeString(*slot);
    *slot = copy;
    return S_OK;
  }
  if (psa->vt == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(value));
  // The new reference is taken before the old one is dropped, so storing the pointer a slot
  // already holds cannot release its last reference.
  if (psa->vt == VT_UNKNOWN || psa->vt == VT_DISPATCH) {
    IUnknown* p = const_cast<IUnknown*>(static_cast<const IUnknown*>(value));
    if (p) p->AddRef();
    IUnknown** slot = static_cast<IUnknown**>(element);
    if (*slot) (*slot)->Release();
    *slot = p;
    return S_OK;
  }
  std::memcpy(element, value, psa->cbElements);
  return S_OK;
}

// The caller receives its own copy, a new string, a copied VARIANT or an added reference, which it
// must free or release.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* value) {
  if (!value) return E_INVALIDARG;
  void* element = nullptr;
  RETURN_IF_FAILED(SafeArrayPtrOfIndex(psa, indices, &element));
  if (psa->vt == VT_BSTR) {
    BSTR source = *static_cast<BSTR*>(element);
    BSTR copy = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
    if (source && !copy) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(value) = copy;
    return S_OK;
  }
  if (psa->vt == VT_VARIANT) {
    VARIANT* out = static_cast<VARIANT*>(value);
    // Initialised first, as the caller's memory may hold anything.
    VariantInit(out);
    return VariantCopy(out, static_cast<VARIANT*>(element));
  }
  if (psa->vt == VT_UNKNOWN || psa->vt == VT_DISPATCH) {
    IUnknown* p = *static_cast<IUnknown**>(element);
    if (p) p->AddRef();
    *static_cast<IUnknown**>(value) = p;
    return S_OK;
  }
  std::memcpy(value, element, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!psa) return S_OK;
  // A null source gave S_OK with a null copy above. The copy has the same type and bounds, and its
  // data is inline even when the source's was moved by Redim.
  SAFEARRAY* copy = SafeArrayCreate(psa->vt, psa->cDims, psa->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  const size_t count = TotalElements(psa);
  // Owned elements are copied one by one. On a failure the partial copy is destroyed, which frees
  // those already copied, since the slots not yet reached are still zero.
  if (psa->vt == VT_BSTR || psa->vt == VT_VARIANT || psa->vt == VT_UNKNOWN || psa->vt == VT_DISPATCH) {
    for (size_t i = 0; i < count; ++i) {
      char* from = static_cast<char*>(psa->pvData) + i * psa->cbElements;
      char* to = static_cast<char*>(copy->pvData) + i * psa->cbElements;
      if (psa->vt == VT_BSTR) {
        BSTR s = *reinterpret_cast<BSTR*>(from);
        BSTR c = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !c) {
          SafeArrayDestroy(copy);
          return E_OUTOFMEMORY;
        }
        *reinterpret_cast<BSTR*>(to) = c;
      } else if (psa->vt == VT_VARIANT) {
        const HRESULT hr = VariantCopy(reinterpret_cast<VARIANT*>(to), reinterpret_cast<VARIANT*>(from));
        if (FAILED(hr)) {
          SafeArrayDestroy(copy);
          return hr;
        }
      } else {
        IUnknown* p = *reinterpret_cast<IUnknown**>(from);
        if (p) p->AddRef();
        *reinterpret_cast<IUnknown**>(to) = p;
      }
    }
  } else if (count > 0) {
    // Plain types copy as one block; an empty array has nothing to copy.
    std::memcpy(copy->pvData, psa->pvData, count * psa->cbElements);
  }
  *out = copy;
  return S_OK;
}

}  // extern "C"
