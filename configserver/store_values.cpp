/*
 * Parses attribute text into the typed values that ReadStoreValue asks for, and builds the
 * StoreError texts it throws. Each ParseStoreValue overload only reports whether the text fits its
 * type; the caller decides whether to throw and names the kind in the message.
 */
#include "configserver/store_values.h"

#include <charconv>

#include "configserver/store_error.h"
#include "ivi_config_store.h"
#include "platform/case_fold.h"
#include "platform/text_encoding.h"

namespace {

// The whole text must be the number; from_chars reads no blanks and no '+'.
template <class T>
bool ParseNumber(std::wstring_view text, T* value) {
  // from_chars reads only narrow characters, so the wide text is narrowed first.
  const std::string narrow = WideToNarrow(text);
  const char* end = narrow.data() + narrow.size();
  const auto [stop, error] = std::from_chars(narrow.data(), end, *value);
  // stop == end refuses trailing text: "12 " stops before the blank and "12x" before the 'x', so
  // both are invalid.
  return error == std::errc() && stop == end && !narrow.empty();
}

}  // namespace

bool ParseStoreValue(std::wstring_view text, std::wstring* value) {
  *value = text;
  return true;
}

bool ParseStoreValue(std::wstring_view text, bool* value) {
  // "1" and "0" are matched exactly, so "01" or " 1" is refused.
  if (text == L"1" || EqualsIgnoreCase(text, L"true")) {
    *value = true;
  } else if (text == L"0" || EqualsIgnoreCase(text, L"false")) {
    *value = false;
  } else {
    return false;
  }
  return true;
}

// A number outside LONG's range makes from_chars report an error, so "3000000000" is refused.
bool ParseStoreValue(std::wstring_view text, LONG* value) { return ParseNumber(text, value); }
bool ParseStoreValue(std::wstring_view text, double* value) { return ParseNumber(text, value); }

void ThrowMissingValue(const StoreElement& element, std::wstring_view attribute) {
  throw StoreError(E_IVICONFIG_MISSING_VALUE,
                   element.Label() + L" has no " + std::wstring(attribute) + L" value in the configuration store.");
}

void ThrowInvalidValue(const StoreElement& element, std::wstring_view attribute, std::wstring_view text,
                       std::wstring_view kind) {
  // Gives, for example: The Max value "x" of <label> is not a 32-bit integer.
  throw StoreError(E_IVICONFIG_INVALID_VALUE, L"The " + std::wstring(attribute) + L" value \"" + std::wstring(text) +
                                                  L"\" of " + element.Label() + L" is not " + std::wstring(kind) +
                                                  L".");
}
