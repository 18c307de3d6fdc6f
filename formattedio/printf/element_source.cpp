/*
 * Fills an ElementSource from the next argument: either the caller's pointer with the count given
 * in the format, or a checked SAFEARRAY whose data stay accessed and whose size picks the count by
 * the CountRule. Fetch comes first, then Data and Count, then Release.
 */
#include "formattedio/printf/element_source.h"

#include <algorithm>
#include <limits>

namespace CFormattedIo::detail {

HRESULT ElementSource::Fetch(ArgCursor& args, const WriteSpecifier& specifier, VARTYPE vt,
                             size_t element_size, CountRule rule) {
  if (specifier.safearray) return FetchSafeArray(args, specifier.count, vt, element_size, rule);
  // A negative count means the format gave none, and without a SAFEARRAY no size exists to fall
  // back on.
  if (specifier.count < 0) return E_UNEXPECTED;
  data_ = args.NextPointer<const void>();
  if (!data_) return E_INVALIDARG;
  count_ = specifier.count;
  return S_OK;
}

HRESULT ElementSource::FetchSafeArray(ArgCursor& args, LONG given, VARTYPE vt, size_t element_size,
                                      CountRule rule) {
  SAFEARRAY* psa = args.NextPointer<SAFEARRAY>();
  VARTYPE actual = VT_EMPTY;
  LONG lower = -1;
  LONG upper = -1;
  if (!psa || SafeArrayGetDim(psa) != 1 || SafeArrayGetElemsize(psa) != element_size ||
      FAILED(SafeArrayGetVartype(psa, &actual)) || actual != vt ||
      FAILED(SafeArrayGetLBound(psa, 1, &lower)) || lower != 0 ||
      FAILED(SafeArrayGetUBound(psa, 1, &upper)) || upper < -1 || upper == std::numeric_limits<LONG>::max()) {
    return E_INVALIDARG;
  }
  void* data = nullptr;
  RETURN_IF_FAILED(SafeArrayAccessData(psa, &data));
  accessed_ = psa;
  data_ = data;
  const LONG size = upper + 1;
  if (rule == CountRule::kClampToSize) {
    // With size 5: no count (-1) gives 5, 8 gives 5, 3 gives 3.
    count_ = given < 0 ? size : std::min(given, size);
  } else {
    // With size 5: 0 or 8 gives 5, 3 gives 3.
    count_ = given >= 1 && given <= size ? given : size;
  }
  return S_OK;
}

HRESULT ElementSource::Release() {
  if (!accessed_) return S_OK;
  SAFEARRAY* psa = accessed_;
  // Cleared before the unaccess, so a second Release, such as the destructor's after an explicit
  // call, returns S_OK.
  accessed_ = nullptr;
  data_ = nullptr;
  return SafeArrayUnaccessData(psa);
}

}  // namespace CFormattedIo::detail
