// Internal to formattedio/: the elements of a list, block or raw-binary
// argument, from the caller's pointer or from a SAFEARRAY ("$S") that is
// checked before a byte of it is read.
#pragma once

#include <string>

#include "formattedio/format_specifier.h"
#include "formattedio/printf/write_steps.h"
#include "formattedio/size_families.h"
#include "platform/arg_cursor.h"
#include "platform/com_types.h"
#include "platform/variant.h"

namespace CFormattedIo::detail {

// How a SAFEARRAY's size bounds the specifier's count.
enum class CountRule {
  kWholeUnlessInRange,  // lists, blocks: a count from 1 to the size stays, else the size
  kClampToSize,         // raw binary: no count = the size; a count is clamped to it
};

class ElementSource {
 public:
  ElementSource() = default;
  ElementSource(const ElementSource&) = delete;
  ElementSource& operator=(const ElementSource&) = delete;
  ~ElementSource() { (void)Release(); }

  // Takes the next argument. With "$S": a SAFEARRAY* that must be
  // one-dimensional, zero-based, of element type vt and element size
  // element_size (E_INVALIDARG otherwise, or when null); its data stay
  // accessible until Release. Without: a pointer to the caller's elements
  // (E_INVALIDARG when null), and the count must have been given
  // (E_UNEXPECTED).
  [[nodiscard]] HRESULT Fetch(ArgCursor& args, const WriteSpecifier& specifier, VARTYPE vt,
                              size_t element_size, CountRule rule);

  const void* Data() const { return data_; }
  LONG Count() const { return count_; }

  // Ends the access to a SAFEARRAY's data; S_OK when there was none.
  [[nodiscard]] HRESULT Release();

 private:
  HRESULT FetchSafeArray(ArgCursor& args, LONG given, VARTYPE vt, size_t element_size, CountRule rule);

  const void* data_ = nullptr;
  LONG count_ = 0;
  SAFEARRAY* accessed_ = nullptr;
};

// Writes the elements of a list argument one by one with the separator
// between two of them; write_one(element) formats one element.
template <class T, class WriteOne>
HRESULT WriteElements(ArgCursor& args, StageBytes* out, const WriteSpecifier& specifier, WriteOne write_one) {
  ElementSource source;
  RETURN_IF_FAILED(source.Fetch(args, specifier, kSafeArrayVt<T>, sizeof(T), CountRule::kWholeUnlessInRange));
  const T* elements = static_cast<const T*>(source.Data());
  HRESULT hr = S_OK;
  for (LONG i = 0; i < source.Count() && SUCCEEDED(hr); ++i) {
    if (i > 0) out->push_back(specifier.separator);
    hr = write_one(elements[i]);
  }
  const HRESULT released = source.Release();
  return FAILED(hr) ? hr : released;
}

}  // namespace CFormattedIo::detail
