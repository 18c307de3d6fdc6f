// Read conversions of single numbers and number lists.
#include <type_traits>
#include <vector>

#include "formattedio/scanf/read_arguments.h"
#include "formattedio/scanf/scan_handlers.h"
#include "formattedio/scanf/scan_numbers.h"
#include "formattedio/size_families.h"

namespace CFormattedIo {
namespace {

template <class T>
HRESULT ScanOne(ScanInput& in, const ReadSpecifier& spec, T* value) {
  if constexpr (std::is_floating_point_v<T>) {
    return ScanDecimal(in, spec.form, spec.width, value);
  } else {
    return ScanInteger(in, spec.form, spec.conversion, spec.width, value);
  }
}

template <class T>
HRESULT ScanNumberInto(ReadCall& call, const ReadSpecifier& spec) {
  T value{};
  RETURN_IF_FAILED(ScanOne(call.in, spec, &value));
  return spec.suppressed ? S_OK : StoreArgument(value, call.args);
}

bool IsSeparator(std::string_view separators, char c) {
  for (char s : separators) {
    if (s == c) return true;
  }
  return false;
}

// Looks for the separator after a list element: white space that is no
// separator is skipped; any other byte that is no separator ends the list and
// is pushed back for the next item.
HRESULT FindSeparator(ScanInput& in, std::string_view separators, bool* found) {
  const std::string_view buffered = in.Buffered();
  *found = !buffered.empty() && IsSeparator(separators, buffered.front());
  if (*found) {
    in.Skip(1);
    return S_OK;
  }
  while (in.More()) {
    char c = 0;
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) break;
    if (IsSeparator(separators, c)) {
      *found = true;
      break;
    }
    if (!IsWhiteSpace(c)) return in.Unget();
  }
  return S_OK;
}

// After a separator: whether another element follows before the message ends.
HRESULT ElementFollows(ScanInput& in, bool* follows) {
  const std::string_view buffered = in.Buffered();
  *follows = !buffered.empty() && !IsWhiteSpace(buffered.front());
  if (*follows) return S_OK;
  char c = 0;
  RETURN_IF_FAILED(SkipWhitespace(in, &c, follows));
  return *follows ? in.Unget() : S_OK;
}

template <class T>
HRESULT ScanNumberList(ReadCall& call, const ReadSpecifier& spec) {
  ListTarget target;
  RETURN_IF_FAILED(FetchListArgument(spec, call.args, &target));
  T* array = static_cast<T*>(target.array);
  std::vector<T> collected;  // grows as elements arrive
  // Plain reals are read straight from the buffered bytes where they can be.
  const bool plain = std::is_floating_point_v<T> && spec.form == 0 && spec.width < 0;
  LONG n = 0;
  // The count is checked before a separator is read, so what follows a
  // complete list stays for the next item.
  while (spec.count < 0 || n < spec.count) {
    if (n > 0) {
      bool follows = false;
      RETURN_IF_FAILED(ElementFollows(call.in, &follows));
      if (!follows) break;
    }
    T value{};
    if (!(plain && detail::TryBufferedReal(call.in, &value))) RETURN_IF_FAILED(ScanOne(call.in, spec, &value));
    if (array) array[n] = value;
    if (target.safearray) collected.push_back(value);
    if (++n == spec.count) break;
    bool separated = false;
    RETURN_IF_FAILED(FindSeparator(call.in, spec.separators, &separated));
    if (!separated) break;
  }
  if (target.safearray) RETURN_IF_FAILED(ArrayToSafeArray(collected.data(), collected.size(), target.safearray));
  if (spec.count_pointer) *spec.count_pointer = n;
  return S_OK;
}

}  // namespace

HRESULT ScanIntegerArg(ReadCall& call, const ReadSpecifier& spec) {
  RETURN_IF_FAILED(CheckHashCount(spec));
  return IntegerSizes::Visit(spec.size,
                             [&]<class T>(std::type_identity<T>) { return ScanNumberInto<T>(call, spec); });
}

HRESULT ScanRealArg(ReadCall& call, const ReadSpecifier& spec) {
  RETURN_IF_FAILED(CheckHashCount(spec));
  return RealSizes::Visit(spec.size, [&]<class T>(std::type_identity<T>) { return ScanNumberInto<T>(call, spec); });
}

HRESULT ScanIntegerListArg(ReadCall& call, const ReadSpecifier& spec) {
  return IntegerSizes::Visit(spec.size,
                             [&]<class T>(std::type_identity<T>) { return ScanNumberList<T>(call, spec); });
}

HRESULT ScanRealListArg(ReadCall& call, const ReadSpecifier& spec) {
  return RealSizes::Visit(spec.size, [&]<class T>(std::type_identity<T>) { return ScanNumberList<T>(call, spec); });
}

}  // namespace CFormattedIo
