// Number scanning: decimal integers and reals, C-style hexadecimal and octal
// integers, and the IEEE 488.2 forms "#H" (hexadecimal), "#Q" (octal) and
// "#B" (binary) that a "@H", "@Q" or "@B" specifier asks for.
//
// Each scanner gathers one number's characters, pushes back the byte that
// ends it, and converts the text with std::from_chars (locale-free, correctly
// rounded), refusing values outside the destination type's range with
// E_UNEXPECTED. A reply that ends before any digit is E_UNEXPECTED too.
// T is one of BYTE, SHORT, LONG, LONGLONG, float, double. Each returns the
// status of its last read (S_MORE_DATA while the message has bytes) or a
// failure; *out is written only on success.
#pragma once

#include <algorithm>
#include <charconv>
#include <string_view>

#include "formattedio/scanf/scan_input.h"

namespace CFormattedIo {

// Whether c is a digit of radix 2, 8, 10 or 16 (no other radix has digits).
bool IsDigitOfRadix(char c, LONG radix);

// The radix of a "@" letter: '1' '2' '3' decimal, 'B' 2, 'Q' 8, 'H' 16.
// E_POINTER for a null radix; E_UNEXPECTED (and -1) for any other letter.
[[nodiscard]] HRESULT GetNumberPrefixRadix(char letter, LONG* radix);

// Converts the number at the start of text (optional sign; "0x" allowed in
// radix 16) in the given radix; characters after it are ignored. Reals in
// radix 10 are read as decimal reals, in another radix as 32-bit integers.
// E_UNEXPECTED when nothing converts or the value is out of T's range; an
// underflow to zero or a subnormal is accepted. E_POINTER for a null out.
template <class T>
[[nodiscard]] HRESULT ConvertText(std::string_view text, T* out, LONG radix);

// Skips white space and requires "#" and then `letter`.
[[nodiscard]] HRESULT ExpectBlockStart(ScanInput& in, char letter);

// An integer for the conversion letter (x: radix 16, o: radix 8, others 10),
// or, when form is a "@" letter, the number in that form. width limits the
// characters (-1: none).
template <class T>
[[nodiscard]] HRESULT ScanInteger(ScanInput& in, char form, char conversion, LONG width, T* out);

// A decimal number (sign, digits, point, exponent), or the "@" form. An
// integer destination keeps the integer part ("12.7" gives 12, all consumed).
template <class T>
[[nodiscard]] HRESULT ScanDecimal(ScanInput& in, char form, LONG width, T* out);

// The same over a buffer, as a read of its own (the session's number reads).
template <class T>
[[nodiscard]] HRESULT ScanDecimal(IIoBuffer* buffer, char form, LONG width, T* out);

// A number in the form of a "@" letter: decimal for '1' '2' '3'; otherwise
// "#" and the letter, then digits of its radix (the width does not apply).
template <class T>
[[nodiscard]] HRESULT ScanRadixNumber(ScanInput& in, char form, LONG width, T* out);

namespace detail {

// A real that lies whole in [at, end), read by from_chars in place. It takes
// what the state machine would: leading white space, from_chars' number, plus
// an exponent mark (and its sign) that has no digits, unless the number
// already has its exponent, as an "e" then ends it. Returns the end of what it
// takes, or nullptr when the number may go on past `end`, is longer than a
// width of 0 or more, or is not plainly a number; the state machine then
// reads it.
template <class T>
inline const char* ParseBufferedReal(const char* at, const char* end, T* out, LONG width = -1) {
  while (at < end && IsWhiteSpace(*at)) ++at;
  const bool plus = at < end && *at == '+';  // from_chars takes no "+" sign
  const char* number = plus ? at + 1 : at;
  const char* first = !plus && number < end && *number == '-' ? number + 1 : number;
  if (first >= end || !((*first >= '0' && *first <= '9') || *first == '.')) return nullptr;
  T value{};
  const auto [stop, ec] = std::from_chars(number, end, value);
  if (ec != std::errc()) return nullptr;
  const auto is_mark = [](char c) { return c == 'e' || c == 'E'; };
  const char* p = stop;
  if (p < end && is_mark(*p) && std::find_if(number, stop, is_mark) == stop) ++p;
  if (p > stop && p < end && (*p == '+' || *p == '-')) ++p;
  if (p >= end || (width >= 0 && p - at > width)) return nullptr;
  *out = value;
  return p;
}

// ParseBufferedReal over the buffered bytes, consuming what it takes. False,
// with nothing consumed, where it gives nullptr.
template <class T>
inline bool TryBufferedReal(ScanInput& in, T* out, LONG width = -1) {
  const std::string_view span = in.Buffered();
  const char* const taken = ParseBufferedReal(span.data(), span.data() + span.size(), out, width);
  if (!taken) return false;
  in.Skip(static_cast<size_t>(taken - span.data()));
  return true;
}

}  // namespace detail

}  // namespace CFormattedIo
