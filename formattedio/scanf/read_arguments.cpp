/*
 * Hands the results of read conversions to their destinations. FetchListArgument runs before a
 * list is read: it checks any "#" count and takes from the argument cursor either the caller's
 * element array or the SAFEARRAY** for a "$S" list. Once the elements are read, ArrayToSafeArray
 * builds a new one-dimensional vector from them and puts it in place of the caller's array. Its
 * FillElements overloads copy numbers as raw bytes and strings as new BSTRs.
 */
#include "formattedio/scanf/read_arguments.h"

#include <cstring>
#include <limits>

namespace CFormattedIo {
namespace {

// Each string is copied by SysAllocStringLen with its own length, so embedded NULs survive. The
// loop returns at the first allocation that fails.
HRESULT FillElements(SAFEARRAY* array, const std::wstring* elements, size_t count) {
  auto* slots = static_cast<BSTR*>(array->pvData);
  for (size_t i = 0; i < count; ++i) {
    slots[i] = SysAllocStringLen(elements[i].data(), static_cast<ULONG>(elements[i].size()));
    if (!slots[i]) return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Numbers are copied in one memcpy of count * sizeof(T) bytes. A count of zero skips the copy.
template <class T>
HRESULT FillElements(SAFEARRAY* array, const T* elements, size_t count) {
  if (count > 0) std::memcpy(array->pvData, elements, count * sizeof(T));
  return S_OK;
}

}  // namespace

// A null count_pointer means the item had no "#" count.
HRESULT CheckHashCount(const ReadSpecifier& spec) {
  return spec.count_pointer && *spec.count_pointer < 0 ? E_INVALIDARG : S_OK;
}

HRESULT FetchListArgument(const ReadSpecifier& spec, ArgCursor& args, ListTarget* target) {
  if (!target) return E_POINTER;
  *target = ListTarget{};
  RETURN_IF_FAILED(CheckHashCount(spec));
  // A suppressed list takes no destination argument.
  if (spec.suppressed) return S_OK;
  if (spec.safearray) {
    target->safearray = args.NextPointer<SAFEARRAY*>();
    return target->safearray ? S_OK : E_INVALIDARG;
  }
  // An element array needs a count. It is checked before the argument is taken, so E_UNEXPECTED
  // leaves the cursor untouched.
  if (spec.count < 0) return E_UNEXPECTED;
  target->array = args.NextPointer<void>();
  return target->array ? S_OK : E_INVALIDARG;
}

template <class T>
HRESULT ArrayToSafeArray(const T* elements, size_t count, SAFEARRAY** out) {
  if (!out) return E_POINTER;
  // SafeArrayCreateVector takes a ULONG count, so larger counts are refused rather than truncated.
  if (count > std::numeric_limits<ULONG>::max()) return E_OUTOFMEMORY;
  CSafeArray array(SafeArrayCreateVector(kSafeArrayVt<T>, 0, static_cast<ULONG>(count)));
  if (!array.Get()) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(FillElements(array.Get(), elements, count));
  // Any failure before this point leaves *out as it was. The caller's old array is destroyed only
  // after the new one is filled.
  if (*out) RETURN_IF_FAILED(SafeArrayDestroy(*out));
  *out = array.Detach();
  return S_OK;
}

template HRESULT ArrayToSafeArray<BYTE>(const BYTE*, size_t, SAFEARRAY**);
template HRESULT ArrayToSafeArray<SHORT>(const SHORT*, size_t, SAFEARRAY**);
template HRESULT ArrayToSafeArray<LONG>(const LONG*, size_t, SAFEARRAY**);
template HRESULT ArrayToSafeArray<float>(const float*, size_t, SAFEARRAY**);
template HRESULT ArrayToSafeArray<double>(const double*, size_t, SAFEARRAY**);
template HRESULT ArrayToSafeArray<LONGLONG>(const LONGLONG*, size_t, SAFEARRAY**);
template HRESULT ArrayToSafeArray<std::wstring>(const std::wstring*, size_t, SAFEARRAY**);

}  // namespace CFormattedIo
