// The size letters of the format grammar and the element type each one means.
// A conversion belongs to one size family; the family gives both the letters
// its grammar row accepts and the type its handler reads or writes, so the
// meaning of a letter is written down once.
#pragma once

#include <string>
#include <type_traits>

#include "platform/com_types.h"
#include "platform/variant.h"

namespace CFormattedIo {

template <char Letter, class T>
struct SizeLetter {
  static constexpr char kLetter = Letter;
  using Type = T;
};

// Without a size letter a conversion means Default.
template <class Default, class... Letters>
struct SizeFamily {
  // The letters, NUL-terminated, for the grammar row.
  static constexpr char kLetters[] = {Letters::kLetter..., '\0'};

  // Calls visit(std::type_identity<T>{}) with the type that `size` means and
  // returns its result. Any letter outside the family means Default; the
  // grammar admits only the family's letters.
  template <class Visitor>
  static auto Visit(char size, Visitor&& visit) {
    using Result = std::invoke_result_t<Visitor, std::type_identity<Default>>;
    Result result{};
    const bool found = ((size == Letters::kLetter &&
                         (result = visit(std::type_identity<typename Letters::Type>{}), true)) ||
                        ...);
    return found ? result : visit(std::type_identity<Default>{});
  }
};

// d i o u x: "b" BYTE, "h" SHORT, "l" or none LONG, "I" LONGLONG.
using IntegerSizes =
    SizeFamily<LONG, SizeLetter<'l', LONG>, SizeLetter<'h', SHORT>, SizeLetter<'b', BYTE>, SizeLetter<'I', LONGLONG>>;
// f e E g G, read or listed: float, "l" or "L" double. (A single real written
// takes its argument as a double whatever the letter, as variadic C does.)
using RealSizes = SizeFamily<float, SizeLetter<'l', double>, SizeLetter<'L', double>>;
// Block elements of %b and %B: BYTE, "h" SHORT, "l" LONG, "z" float, "Z"
// double, "I" LONGLONG.
using BlockSizes = SizeFamily<BYTE, SizeLetter<'h', SHORT>, SizeLetter<'l', LONG>, SizeLetter<'z', float>,
                              SizeLetter<'Z', double>, SizeLetter<'I', LONGLONG>>;
// The SAFEARRAY element type of an element type ("$S" lists, blocks and raw
// binary): BYTE VT_UI1, SHORT (also VARIANT_BOOL) VT_I2, LONG VT_I4, float
// VT_R4, double VT_R8, LONGLONG VT_I8, wide text (BSTR, std::wstring) VT_BSTR.
template <class T>
constexpr VARTYPE kSafeArrayVt = VT_EMPTY;
template <> inline constexpr VARTYPE kSafeArrayVt<BYTE> = VT_UI1;
template <> inline constexpr VARTYPE kSafeArrayVt<SHORT> = VT_I2;
template <> inline constexpr VARTYPE kSafeArrayVt<LONG> = VT_I4;
template <> inline constexpr VARTYPE kSafeArrayVt<float> = VT_R4;
template <> inline constexpr VARTYPE kSafeArrayVt<double> = VT_R8;
template <> inline constexpr VARTYPE kSafeArrayVt<LONGLONG> = VT_I8;
template <> inline constexpr VARTYPE kSafeArrayVt<BSTR> = VT_BSTR;
template <> inline constexpr VARTYPE kSafeArrayVt<std::wstring> = VT_BSTR;

// Raw binary elements of %y: BYTE, "h" SHORT, "l" LONG, "I" LONGLONG.
using RawSizes = SizeFamily<BYTE, SizeLetter<'h', SHORT>, SizeLetter<'l', LONG>, SizeLetter<'I', LONGLONG>>;

}  // namespace CFormattedIo
