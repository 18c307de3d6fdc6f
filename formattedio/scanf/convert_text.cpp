// Text to number, locale-free: std::from_chars with the range rules of the
// destination types.
#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "formattedio/scanf/scan_numbers.h"

namespace CFormattedIo {
namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// strtoll's reading: optional sign, "0x" in radix 16, then digits. Only an
// overflow of 64 bits is refused, so both 64-bit extremes are accepted.
HRESULT ParseInt64(std::string_view text, int radix, int64_t* value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
  if (radix == 16 && text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      IsDigitOfRadix(text[i + 2], 16)) {
    i += 2;
  }
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude, radix);
  if (ec != std::errc()) return E_UNEXPECTED;
  constexpr uint64_t kLargest = std::numeric_limits<int64_t>::max();
  if (magnitude > kLargest + (negative ? 1u : 0u)) return E_UNEXPECTED;
  *value = negative ? static_cast<int64_t>(0u - magnitude) : static_cast<int64_t>(magnitude);
  return S_OK;
}

// Whether a decimal real text that from_chars found out of range is below 1
// in magnitude, which makes it an underflow rather than an overflow.
bool MagnitudeBelowOne(std::string_view text) {
  size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  int64_t power = 0;  // decimal exponent of the first significant digit
  bool significant = false;
  for (; i < text.size() && IsDecimalDigit(text[i]); ++i) {
    if (significant) {
      ++power;
    } else {
      significant = text[i] != '0';
    }
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDecimalDigit(text[i]) && !significant; ++i) {
      --power;
      significant = text[i] != '0';
    }
    while (i < text.size() && IsDecimalDigit(text[i])) ++i;
  }
  int64_t exponent = 0;
  if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    for (; i < text.size() && IsDecimalDigit(text[i]); ++i) {
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return power + exponent < 0;
}

template <class T>
HRESULT ConvertReal(std::string_view text, T* out) {
  // from_chars takes no "+" sign; strtod does.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return E_UNEXPECTED;
  }
  T value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range && MagnitudeBelowOne(text)) {
    value = text[0] == '-' ? -T(0) : T(0);
  } else if (ec != std::errc()) {
    return E_UNEXPECTED;
  }
  *out = value;
  return S_OK;
}

}  // namespace

bool IsDigitOfRadix(char c, LONG radix) {
  switch (radix) {
    case 2: return c == '0' || c == '1';
    case 8: return c >= '0' && c <= '7';
    case 10: return IsDecimalDigit(c);
    case 16: return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default: return false;
  }
}

HRESULT GetNumberPrefixRadix(char letter, LONG* radix) {
  if (!radix) return E_POINTER;
  *radix = -1;
  switch (letter) {
    case '1': case '2': case '3': *radix = 10; return S_OK;
    case 'B': *radix = 2; return S_OK;
    case 'Q': *radix = 8; return S_OK;
    case 'H': *radix = 16; return S_OK;
    default: return E_UNEXPECTED;
  }
}

template <class T>
HRESULT ConvertText(std::string_view text, T* out, LONG radix) {
  if (!out) return E_POINTER;
  if constexpr (std::is_floating_point_v<T>) {
    if (radix == 10) return ConvertReal(text, out);
  }
  int64_t value = 0;
  RETURN_IF_FAILED(ParseInt64(text, static_cast<int>(radix), &value));
  // Reals read in a non-decimal form keep the 32-bit integer range.
  using Range = std::conditional_t<std::is_floating_point_v<T>, LONG, T>;
  if (value < std::numeric_limits<Range>::min() || value > std::numeric_limits<Range>::max()) return E_UNEXPECTED;
  *out = static_cast<T>(value);
  return S_OK;
}

template HRESULT ConvertText<BYTE>(std::string_view, BYTE*, LONG);
template HRESULT ConvertText<SHORT>(std::string_view, SHORT*, LONG);
template HRESULT ConvertText<LONG>(std::string_view, LONG*, LONG);
template HRESULT ConvertText<LONGLONG>(std::string_view, LONGLONG*, LONG);
template HRESULT ConvertText<float>(std::string_view, float*, LONG);
template HRESULT ConvertText<double>(std::string_view, double*, LONG);

}  // namespace CFormattedIo
