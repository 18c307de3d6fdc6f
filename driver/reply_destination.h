// The typed hand-off of a query's reply: the storage type of the caller's
// destination, and the check that a reply format stores exactly one value of
// that type, so that a destination never meets a conversion of another size.
#pragma once

#include <concepts>
#include <string_view>
#include <type_traits>

#include "platform/com_types.h"

// What one destination holds. VARIANT_BOOL and SHORT share 16 bits; the
// model's enumerations are 32-bit integers.
enum class ReplyStorage { kByte, kInt16, kInt32, kInt64, kFloat, kDouble };

// The destination types of a typed query: the integer and real types of the
// formats, and enumerations over a 32-bit int.
template <class T>
concept ReplyValue = std::same_as<T, BYTE> || std::same_as<T, SHORT> || std::same_as<T, LONG> ||
                     std::same_as<T, LONGLONG> || std::same_as<T, float> || std::same_as<T, double> ||
                     (std::is_enum_v<T> && std::same_as<std::underlying_type_t<T>, int>);

template <ReplyValue T>
constexpr ReplyStorage StorageOf() {
  if constexpr (std::is_enum_v<T>) return ReplyStorage::kInt32;
  else if constexpr (std::same_as<T, BYTE>) return ReplyStorage::kByte;
  else if constexpr (std::same_as<T, SHORT>) return ReplyStorage::kInt16;
  else if constexpr (std::same_as<T, LONG>) return ReplyStorage::kInt32;
  else if constexpr (std::same_as<T, LONGLONG>) return ReplyStorage::kInt64;
  else if constexpr (std::same_as<T, float>) return ReplyStorage::kFloat;
  else return ReplyStorage::kDouble;
}

// Whether the read format stores exactly one value, of the given storage: one
// integer, real or enumeration conversion ("%{VARIANT_BOOL}s" stores 16 bits,
// any other enumeration 32), besides literal text and suppressed conversions.
// A format with a "#" count, text, lists or blocks never qualifies.
bool ReplyFormatStores(std::wstring_view format, ReplyStorage storage);
