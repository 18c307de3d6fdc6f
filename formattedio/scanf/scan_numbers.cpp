/*
 * Turns reply text into numbers for the read conversions. Decimal numbers run through a small
 * state machine that steps over already-buffered bytes in place and converts a number lying whole
 * in one span without a copy. Integers take a sign, a "0x" prefix and digits of the conversion's
 * radix, and the "@" forms first require "#" and their letter. Every path converts with
 * ConvertText, leaves the ending byte in the input and returns the input's status.
 */
#include "formattedio/scanf/scan_numbers.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace CFormattedIo {
namespace {

// The five states of a decimal number: [sign] digits [. digits] [e [sign] digits].
enum class DecState : uint8_t { kStart, kMantissa, kFraction, kExpMark, kExponent };
// kSkip drops a byte before the number, kJoin adds it to the number, and kEnd leaves it in the
// input for the next item.
enum class DecAction : uint8_t { kSkip, kJoin, kEnd };

// For "-1.5e+3 ", '-' moves kStart to kMantissa, '.' to kFraction, 'e' to kExpMark, '+' to
// kExponent, digits join, and the blank ends it.
DecAction StepDecimal(DecState* s, char c) {
  switch (c) {
    case '+':
    case '-':
      if (*s == DecState::kStart) return *s = DecState::kMantissa, DecAction::kJoin;
      if (*s == DecState::kExpMark) return *s = DecState::kExponent, DecAction::kJoin;
      return DecAction::kEnd;
    case '.':
      // A point may come first, so ".5" is taken; a second point, or one in the exponent, ends the
      // number.
      if (*s == DecState::kStart || *s == DecState::kMantissa) return *s = DecState::kFraction, DecAction::kJoin;
      return DecAction::kEnd;
    case 'e':
    case 'E':
      if (*s == DecState::kMantissa || *s == DecState::kFraction) return *s = DecState::kExpMark, DecAction::kJoin;
      return DecAction::kEnd;
    default:
      break;
  }
  if (c >= '0' && c <= '9') {
    if (*s == DecState::kStart) *s = DecState::kMantissa;
    if (*s == DecState::kExpMark) *s = DecState::kExponent;
    return DecAction::kJoin;
  }
  // White space is skipped only before anything has joined; after a sign or a digit it ends the
  // number.
  return IsWhiteSpace(c) && *s == DecState::kStart ? DecAction::kSkip : DecAction::kEnd;
}

// Gathers the characters of one decimal number. Bytes already buffered are
// run through the state machine in place, and a number that lies whole in
// them is converted there without a copy.
template <class T>
HRESULT ScanDecimalText(ScanInput& in, LONG width, T* out) {
  // Only real destinations try the in-place from_chars path; where it declines nothing is consumed
  // and the state machine starts fresh.
  if constexpr (std::is_floating_point_v<T>) {
    if (detail::TryBufferedReal(in, out, width)) return in.Status();
  }
  DecState state = DecState::kStart;
  LONG count = 0;
  std::string text;
  for (;;) {
    if ((width >= 0 && count >= width) || !in.More()) break;
    const std::string_view span = in.Buffered();
    if (!span.empty()) {
      size_t i = 0;
      size_t first = std::string_view::npos;
      bool ended = false;
      for (; i < span.size() && (width < 0 || count < width); ++i) {
        const DecAction action = StepDecimal(&state, span[i]);
        if (action == DecAction::kEnd) {
          ended = true;
          break;
        }
        if (action == DecAction::kJoin && first == std::string_view::npos) first = i;
        if (action == DecAction::kJoin) ++count;
      }
      const std::string_view joined = first == std::string_view::npos ? std::string_view() : span.substr(first, i - first);
      const bool complete = ended || (width >= 0 && count >= width);
      // Consumes the joined bytes and any skipped white space, but not the byte that ended the
      // number.
      in.Skip(i);
      // Whole in the span (it ended there, or so did the message): converted in place.
      if ((complete || !in.More()) && text.empty()) {
        T value{};
        RETURN_IF_FAILED(ConvertText(joined, &value, 10));
        *out = value;
        return in.Status();
      }
      text.append(joined);
      if (complete) break;
      continue;
    }
    char c = 0;
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) break;
    const DecAction action = StepDecimal(&state, c);
    if (action == DecAction::kEnd) {
      RETURN_IF_FAILED(in.Unget());
      break;
    }
    if (action == DecAction::kJoin) {
      text.push_back(c);
      ++count;
    }
  }
  T value{};
  RETURN_IF_FAILED(ConvertText(text, &value, 10));
  *out = value;
  return in.Status();
}

// Reads one byte that must be a digit of the radix.
HRESULT NextDigit(ScanInput& in, LONG radix, char* c) {
  // Used after a sign or "0x", where a digit must follow: a message that has already ended, or a
  // non-digit, is E_UNEXPECTED.
  if (!in.More()) return E_UNEXPECTED;
  const HRESULT hr = in.Next(c);
  if (FAILED(hr)) return hr;
  return hr != S_FALSE && IsDigitOfRadix(*c, radix) ? S_OK : E_UNEXPECTED;
}

LONG RadixOfConversion(char conversion) {
  if (conversion == 'x' || conversion == 'X') return 16;
  if (conversion == 'o' || conversion == 'O') return 8;
  return 10;
}

// Appends digits of the radix, starting with c, up to limit characters in
// all; the first byte that is no digit is pushed back.
HRESULT GatherDigits(ScanInput& in, LONG radix, size_t limit, char c, std::string* text) {
  // The limit counts all of text, sign and prefix included: with width 3, "-123" stops after "-12"
  // and leaves '3' in the input.
  for (;;) {
    if (!IsDigitOfRadix(c, radix)) return in.Unget();
    text->push_back(c);
    if (text->size() >= limit || !in.More()) return S_OK;
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) return S_OK;
  }
}

}  // namespace

// The '#' must not be the last byte of the message, and the letter must match exactly.
HRESULT ExpectBlockStart(ScanInput& in, char letter) {
  char c = 0;
  bool found = false;
  RETURN_IF_FAILED(SkipWhitespace(in, &c, &found));
  if (!found || c != '#' || !in.More()) return E_UNEXPECTED;
  const HRESULT hr = in.Next(&c);
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE || c != letter) return E_UNEXPECTED;
  return in.Status();
}

template <class T>
HRESULT ScanInteger(ScanInput& in, char form, char conversion, LONG width, T* out) {
  if (form != 0) return ScanRadixNumber(in, form, width, out);
  const LONG radix = RadixOfConversion(conversion);
  const size_t limit = width < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(width);
  char c = 0;
  bool found = false;
  RETURN_IF_FAILED(SkipWhitespace(in, &c, &found));
  if (!found) return E_UNEXPECTED;
  std::string text;
  if (c == '+' || c == '-') {
    // A sign needs room for at least one digit within the width.
    if (limit < 2) return E_UNEXPECTED;
    text.push_back(c);
    RETURN_IF_FAILED(NextDigit(in, radix, &c));
  }
  bool more = true;  // c holds a byte still to be placed
  // "0x" introduces a hexadecimal number; an upper-case "X" ends it.
  if (radix == 16 && c == '0' && text.size() + 1 < limit && in.More()) {
    text.push_back(c);
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    more = hr != S_FALSE;
    if (more && c == 'x') {
      if (text.size() + 1 >= limit) return E_UNEXPECTED;
      text.push_back(c);
      RETURN_IF_FAILED(NextDigit(in, 16, &c));
    }
  }
  if (more) RETURN_IF_FAILED(GatherDigits(in, radix, limit, c, &text));
  T value{};
  RETURN_IF_FAILED(ConvertText(text, &value, radix));
  *out = value;
  return in.Status();
}

template <class T>
HRESULT ScanDecimal(ScanInput& in, char form, LONG width, T* out) {
  // Forms other than 0 and '1' '2' '3' go to ScanRadixNumber, which rejects a letter it does not
  // know.
  if (form != 0 && form != '1' && form != '2' && form != '3') return ScanRadixNumber(in, form, width, out);
  return ScanDecimalText(in, width, out);
}

template <class T>
HRESULT ScanDecimal(IIoBuffer* buffer, char form, LONG width, T* out) {
  // A fresh ScanInput starts with status S_MORE_DATA, so its first read is allowed.
  if (!buffer) return E_INVALIDARG;
  ScanInput in(buffer);
  return ScanDecimal(in, form, width, out);
}

template <class T>
HRESULT ScanRadixNumber(ScanInput& in, char form, LONG width, T* out) {
  LONG radix = 0;
  RETURN_IF_FAILED(GetNumberPrefixRadix(form, &radix));
  if (radix == 10) return ScanDecimalText(in, width, out);
  RETURN_IF_FAILED(ExpectBlockStart(in, form));
  std::string text;
  // No sign is accepted and the width is ignored; "#H" with no digits leaves text empty, which
  // fails to convert.
  while (in.More()) {
    char c = 0;
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) break;
    if (!IsDigitOfRadix(c, radix)) {
      RETURN_IF_FAILED(in.Unget());
      break;
    }
    text.push_back(c);
  }
  T value{};
  RETURN_IF_FAILED(ConvertText(text, &value, radix));
  *out = value;
  return in.Status();
}

// Explicit instantiations for the six number types, since the templates are defined only here.
#define VQ_SCAN_NUMBER_TYPES(X) X(BYTE) X(SHORT) X(LONG) X(LONGLONG) X(float) X(double)
#define VQ_INSTANTIATE(T)                                                        \
  template HRESULT ScanInteger<T>(ScanInput&, char, char, LONG, T*);             \
  template HRESULT ScanDecimal<T>(ScanInput&, char, LONG, T*);                   \
  template HRESULT ScanDecimal<T>(IIoBuffer*, char, LONG, T*);                   \
  template HRESULT ScanRadixNumber<T>(ScanInput&, char, LONG, T*);
VQ_SCAN_NUMBER_TYPES(VQ_INSTANTIATE)
#undef VQ_INSTANTIATE
#undef VQ_SCAN_NUMBER_TYPES

}  // namespace CFormattedIo
