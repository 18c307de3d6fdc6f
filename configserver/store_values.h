// Typed reading of an element's attributes. Booleans are "true"/"false" in
// any case or "1"/"0"; integers are 32-bit decimal; reals decimal. A value
// that is missing without a fallback throws StoreError with
// E_IVICONFIG_MISSING_VALUE, one that does not parse as its type with
// E_IVICONFIG_INVALID_VALUE.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "configserver/store_element.h"
#include "platform/com_types.h"

bool ParseStoreValue(std::wstring_view text, std::wstring* value);
bool ParseStoreValue(std::wstring_view text, bool* value);
bool ParseStoreValue(std::wstring_view text, LONG* value);
bool ParseStoreValue(std::wstring_view text, double* value);

[[noreturn]] void ThrowMissingValue(const StoreElement& element, std::wstring_view attribute);
[[noreturn]] void ThrowInvalidValue(const StoreElement& element, std::wstring_view attribute, std::wstring_view text,
                                    std::wstring_view kind);

// What a value of each type must be, for error texts.
template <class T>
inline constexpr std::wstring_view kStoreValueKind = L"text";
template <>
inline constexpr std::wstring_view kStoreValueKind<bool> = L"a boolean";
template <>
inline constexpr std::wstring_view kStoreValueKind<LONG> = L"a 32-bit integer";
template <>
inline constexpr std::wstring_view kStoreValueKind<double> = L"a real number";

template <class T>
T ReadStoreValue(const StoreElement& element, std::wstring_view attribute, std::optional<T> fallback = std::nullopt) {
  const std::wstring* text = element.Attribute(attribute);
  if (!text) {
    if (!fallback) ThrowMissingValue(element, attribute);
    return *fallback;
  }
  T value{};
  if (!ParseStoreValue(*text, &value)) ThrowInvalidValue(element, attribute, *text, kStoreValueKind<T>);
  return value;
}
