// The C form of a COM value and back. The C type that the function or the
// attribute row declares decides the conversion, never the COM type:
// VARIANT_BOOL and SHORT are one C++ type, while ViBoolean and ViInt16 are
// two, so a 16-bit register stays a number and only a switch becomes 0 or 1.
// (ViUInt16 shares its type with ViBoolean; no function takes one.)
#pragma once

#include <concepts>
#include <type_traits>

#include "platform/com_types.h"
#include "vqQuobel.h"

// The C value types and the COM types each one meets: its own width and
// meaning, the model enumerations as 32-bit integers.
template <class C, class Com>
concept CrossesToCom =
    (std::same_as<C, ViBoolean> && std::same_as<Com, VARIANT_BOOL>) ||
    (std::same_as<C, ViInt16> && std::same_as<Com, SHORT>) ||
    (std::same_as<C, ViInt32> && (std::same_as<Com, LONG> || (std::is_enum_v<Com> && sizeof(Com) == sizeof(LONG)))) ||
    (std::same_as<C, ViReal64> && std::same_as<Com, double>);

// A ViBoolean is VI_TRUE for any non-zero VARIANT_BOOL; numbers pass as they are.
template <class C, class Com>
  requires CrossesToCom<C, Com>
C ToCValue(Com value) {
  if constexpr (std::same_as<C, ViBoolean>) {
    return value != 0 ? VI_TRUE : VI_FALSE;
  } else {
    return static_cast<C>(value);
  }
}

// A ViBoolean with any of its 16 bits set is VARIANT_TRUE; numbers and
// enumeration values pass unchanged.
template <class Com, class C>
  requires CrossesToCom<C, Com>
Com ToComValue(C value) {
  if constexpr (std::same_as<C, ViBoolean>) {
    return value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    return static_cast<Com>(value);
  }
}
