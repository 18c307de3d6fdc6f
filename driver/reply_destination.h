// The typed hand-off of a query's reply: the storage type of the caller's
// destination, and the check that a reply format stores exactly one value of
// that type, so that a destination never meets a conversion of another size
// or meaning.
#pragma once

#include <concepts>
#include <string_view>
#include <type_traits>

#include "driver/int16_meaning.h"
#include "platform/com_types.h"

// What one destination holds. A 16-bit boolean ("%{VARIANT_BOOL}s") and a
// 16-bit integer ("%hd") are kept apart although both are int16_t; the model's
// enumerations are 32-bit integers.
enum class ReplyStorage { kByte, kInt16, kBoolean, kInt32, kInt64, kFloat, kDouble };

// The element types that the size letters of the read conversions name, and
// enumerations over a 32-bit int. SHORT here is the 16-bit integer of "h".
template <class T>
concept ReplyElement = std::same_as<T, BYTE> || std::same_as<T, SHORT> || std::same_as<T, LONG> ||
                       std::same_as<T, LONGLONG> || std::same_as<T, float> || std::same_as<T, double> ||
                       (std::is_enum_v<T> && std::same_as<std::underlying_type_t<T>, int>);

template <ReplyElement T>
constexpr ReplyStorage StorageOf() {
  if constexpr (std::is_enum_v<T>) return ReplyStorage::kInt32;
  else if constexpr (std::same_as<T, BYTE>) return ReplyStorage::kByte;
  else if constexpr (std::same_as<T, SHORT>) return ReplyStorage::kInt16;
  else if constexpr (std::same_as<T, LONG>) return ReplyStorage::kInt32;
  else if constexpr (std::same_as<T, LONGLONG>) return ReplyStorage::kInt64;
  else if constexpr (std::same_as<T, float>) return ReplyStorage::kFloat;
  else return ReplyStorage::kDouble;
}

// The storage of a member's value of type T, whose 16-bit values mean what
// the member's row declares.
template <ReplyElement T>
constexpr ReplyStorage StorageOf(Int16Meaning meaning) {
  if constexpr (kIsInt16<T>) {
    return meaning == Int16Meaning::kBoolean ? ReplyStorage::kBoolean : ReplyStorage::kInt16;
  } else {
    return StorageOf<T>();
  }
}

// The destinations of a typed query: every element type but the 16-bit one,
// which names its meaning through Int16Destination instead.
template <class T>
concept ReplyValue = ReplyElement<T> && !kIsInt16<T>;

// A 16-bit destination with the meaning that its member's row declares.
template <Int16Meaning Meaning>
  requires(Meaning != Int16Meaning::kNone)
struct Int16Destination {
  static constexpr ReplyStorage kStorage = StorageOf<int16_t>(Meaning);
  int16_t* value;
};

// Whether the read format stores exactly one value, of the given storage: one
// integer, real or enumeration conversion besides literal text and suppressed
// conversions. Size letters mean what the engine's size families say, and the
// enumeration name "VARIANT_BOOL" (exactly) stores a 16-bit boolean, any other
// name a 32-bit value. A format with a "#" count, text, lists or blocks never
// qualifies.
bool ReplyFormatStores(std::wstring_view format, ReplyStorage storage);
