// The destinations of the read conversions: taking them from the argument
// cursor and handing over the values read.
#pragma once

#include <string>
#include <vector>

#include "formattedio/format_specifier.h"
#include "formattedio/size_families.h"
#include "platform/arg_cursor.h"
#include "platform/variant.h"

namespace CFormattedIo {

// E_INVALIDARG when a "#" count argument held a negative value.
[[nodiscard]] HRESULT CheckHashCount(const ReadSpecifier& spec);

// The destination of a list read: the caller's element array, or the place
// for a new SAFEARRAY ("$S"). Both stay null for a suppressed list.
struct ListTarget {
  void* array = nullptr;
  SAFEARRAY** safearray = nullptr;
};

// Takes a list's destination from the arguments: with "$S" a SAFEARRAY**,
// otherwise the element array, which needs an element count (E_UNEXPECTED
// without one). A null argument is E_INVALIDARG; a negative "#" count too.
[[nodiscard]] HRESULT FetchListArgument(const ReadSpecifier& spec, ArgCursor& args, ListTarget* target);

// Takes the next argument as a T* and stores value there (E_INVALIDARG, with
// the argument consumed, when it is null).
template <class T>
[[nodiscard]] HRESULT StoreArgument(T value, ArgCursor& args) {
  T* destination = args.NextPointer<T>();
  if (!destination) return E_INVALIDARG;
  *destination = value;
  return S_OK;
}

// Replaces *out (destroying the old array when there is one) with a new
// one-dimensional, zero-based SAFEARRAY holding `count` elements copied from
// `elements`. E_POINTER for a null out; E_OUTOFMEMORY when it cannot be had.
template <class T>
[[nodiscard]] HRESULT ArrayToSafeArray(const T* elements, size_t count, SAFEARRAY** out);

}  // namespace CFormattedIo
