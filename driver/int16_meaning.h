// What a member's 16-bit values mean. VARIANT_BOOL and SHORT are one C++ type
// (int16_t), so no overload or type test can tell a boolean from a 16-bit
// integer. The member's row in the method list (driver/method_table.h) names
// the type its interface declares instead, and the trace records, the reply
// destination check and the property cache of a 16-bit value follow the row.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

enum class Int16Meaning : uint8_t { kNone, kBoolean, kInteger };

// The meaning that a list's spelling of a type declares: "VARIANT_BOOL" a
// boolean, "SHORT" a 16-bit integer, any other spelling none.
constexpr Int16Meaning Int16MeaningOfSpelling(std::string_view type) {
  if (type == "VARIANT_BOOL") return Int16Meaning::kBoolean;
  if (type == "SHORT") return Int16Meaning::kInteger;
  return Int16Meaning::kNone;
}

// Whether T holds a 16-bit value, whose meaning only a row can give.
template <class T>
inline constexpr bool kIsInt16 = std::is_same_v<std::remove_cv_t<T>, int16_t>;
