/*
 * Converts enumeration values to command words and back using three fixed tables chosen by type
 * name. Each method scans the chosen table in order. An unknown type, or an unmatched value or
 * word, gives kEnumRefused and leaves the output untouched.
 */
#include "fake_enum_formatter_support.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace formattedio_test {
namespace {

using Words = std::vector<std::pair<std::wstring_view, LONG>>;

const Words* WordsOf(std::wstring_view type_name) {
  static const Words kRange = {{L"0", 0}, {L"1", 1}};
  static const Words kMode = {{L"C", 0}, {L"P", 1}, {L"R", 2}, {L"G", 3}, {L"V", 4}, {L"CURR", 5}};
  // The word "1" maps to -1, the VARIANT_TRUE value, not to 1.
  static const Words kBool = {{L"0", 0}, {L"1", -1}};
  if (type_name == L"QuobelRangeEnum") return &kRange;
  if (type_name == L"QuobelModeEnum") return &kMode;
  if (type_name == L"VARIANT_BOOL") return &kBool;
  return nullptr;
}

}  // namespace

HRESULT CFakeEnumFormatter::FormatEnum(std::wstring_view type_name, LONG value, std::wstring* command) {
  if (const Words* words = WordsOf(type_name)) {
    for (const auto& [word, v] : *words) {
      if (v == value) {
        *command = word;
        return S_OK;
      }
    }
  }
  return kEnumRefused;
}

HRESULT CFakeEnumFormatter::ParseEnum(std::wstring_view type_name, std::wstring_view reply, LONG* value) {
  // Kept before the lookup, so a refused reply is recorded too.
  last_parsed = reply;
  if (const Words* words = WordsOf(type_name)) {
    for (const auto& [word, v] : *words) {
      if (word == reply) {
        *value = v;
        return S_OK;
      }
    }
  }
  return kEnumRefused;
}

LONG CFakeEnumFormatter::GetMaxEnumLength(std::wstring_view type_name) {
  LONG longest = 0;
  if (const Words* words = WordsOf(type_name)) {
    // For QuobelModeEnum the longest word is "CURR", giving 4; an unknown type gives 0.
    for (const auto& entry : *words) longest = std::max(longest, static_cast<LONG>(entry.first.size()));
  }
  return longest;
}

}  // namespace formattedio_test
