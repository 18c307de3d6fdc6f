// The IEEE 488.2 number forms: NR1, NR2, NR3 and the "#H", "#Q", "#B" numeric
// data of the rounded integer.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "formattedio/printf/write_steps.h"

namespace CFormattedIo::detail {
namespace {

// Reals round half up; a result outside 32 bits (or NaN) has no integer form.
template <class T>
HRESULT RoundedInteger(T value, int64_t* out) {
  if constexpr (std::is_floating_point_v<T>) {
    // Half up through floor: 2.5 becomes 3 and -2.5 becomes -2. The negated range test also
    // rejects NaN, since every comparison with NaN is false.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (!(rounded >= std::numeric_limits<LONG>::min() && rounded <= std::numeric_limits<LONG>::max())) {
      return E_INVALIDARG;
    }
    *out = static_cast<int64_t>(rounded);
  } else {
    *out = static_cast<int64_t>(value);
  }
  return S_OK;
}

// Negative integers show their two's complement: 64 bits for 64-bit values,
// else 32.
template <class T>
uint64_t TwosComplement(int64_t value) {
  if constexpr (std::is_same_v<T, LONGLONG>) return static_cast<uint64_t>(value);
  // Every other type keeps 32 bits, so a SHORT of -1 shows as 0xFFFFFFFF rather than 0xFFFF.
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Counts the characters equal to c at the start of s, stopping at limit.
size_t LeadingRun(std::string_view s, char c, size_t limit) {
  size_t n = 0;
  while (n < limit && s[n] == c) ++n;
  return n;
}

// Puts the prefix directly before the digits; the filler of a field width
// gives up two characters for it where it has them, and the value's last
// digit always stays.
void PlacePrefix(const WriteSpecifier& specifier, std::string_view prefix, std::string_view s,
                 StageBytes* out) {
  // Left-justified text is the digits and then trailing blanks. With width 4, "1F  " loses its two
  // blanks and becomes "#H1F".
  if (specifier.left) {
    const size_t blank = s.find(' ');
    out->append(prefix);
    if (blank == std::string_view::npos) {
      out->append(s);
      return;
    }
    const size_t blanks = LeadingRun(s.substr(blank), ' ', s.size() - blank);
    out->append(s.substr(0, blank));
    out->append(blanks > 2 ? blanks - 2 : 0, ' ');
  } else if (!s.empty() && s.front() == ' ') {
    const size_t blanks = LeadingRun(s, ' ', s.size());
    out->append(blanks > 2 ? blanks - 2 : 0, ' ');
    out->append(prefix);
    out->append(s.substr(blanks));
  } else if (!s.empty() && s.front() == '0' && specifier.precision < 0) {
    // The limit stops short of the last character, so a zero value keeps its digit: "000" becomes
    // "#H0". "0001F" drops two zeros and becomes "#H01F".
    const size_t zeros = LeadingRun(s, '0', s.size() - 1);
    out->append(prefix);
    out->append(s.substr(zeros < 2 ? zeros : 2));
  } else {
    out->append(prefix);
    out->append(s);
  }
}

template <class T>
HRESULT FormatBinaryDigits(const WriteSpecifier& specifier, T value, StageBytes* out) {
  int64_t rounded = 0;
  RETURN_IF_FAILED(RoundedInteger(value, &rounded));
  std::array<char, 64> bits;
  const char* end = std::to_chars(bits.data(), bits.data() + bits.size(), TwosComplement<T>(rounded), 2).ptr;
  const std::string_view digits(bits.data(), static_cast<size_t>(end - bits.data()));
  const size_t precision = specifier.precision > 0 ? static_cast<size_t>(specifier.precision) : 0;
  const size_t zeros = precision > digits.size() ? precision - digits.size() : 0;
  // Unlike "#H" and "#Q", the "#B" prefix counts toward the width. With value 5 and width 8, the
  // digits "101" give length 5 and a pad of 3: "   #B101", or "#B000101" with the zero flag.
  const size_t length = 2 + zeros + digits.size();
  const size_t width = specifier.width > 0 ? static_cast<size_t>(specifier.width) : 0;
  const size_t pad = width > length ? width - length : 0;
  // A precision turns the zero flag off, as it does for C integers.
  const bool zero_fill = specifier.zero && specifier.precision < 0;
  if (!specifier.left && !zero_fill) out->append(pad, ' ');
  out->append("#B");
  if (!specifier.left && zero_fill) out->append(pad, '0');
  out->append(zeros, '0');
  out->append(digits);
  if (specifier.left) out->append(pad, ' ');
  return S_OK;
}

}  // namespace

template <class T>
HRESULT FormatIEEENumber(const WriteSpecifier& specifier, T value, StageBytes* text) {
  switch (specifier.form) {
    case 'B': return FormatBinaryDigits(specifier, value, text);
    // NR2 is fixed-point and NR3 has an uppercase exponent, both through the C real conversions
    // with the specifier's flags.
    case '2': AppendCReal(text, specifier, 'f', static_cast<double>(value)); return S_OK;
    case '3': AppendCReal(text, specifier, 'E', static_cast<double>(value)); return S_OK;
    default: break;
  }
  int64_t rounded = 0;
  RETURN_IF_FAILED(RoundedInteger(value, &rounded));
  if (specifier.form == '1') {
    const uint64_t magnitude =
        rounded < 0 ? 0 - static_cast<uint64_t>(rounded) : static_cast<uint64_t>(rounded);
    AppendCInteger(text, specifier, 'd', rounded < 0, magnitude);
    return S_OK;
  }
  const bool hex = specifier.form == 'H';
  // The hex or octal text is built apart, with the same allocator, so PlacePrefix can move the
  // prefix in front of the digits past any filler.
  StageBytes s(text->get_allocator());
  // 'X' and 'o' take no sign, so the plus and space flags have no effect and negatives show their
  // two's complement.
  AppendCInteger(&s, specifier, hex ? 'X' : 'o', false, TwosComplement<T>(rounded));
  PlacePrefix(specifier, hex ? "#H" : "#Q", s, text);
  return S_OK;
}

// The value types for which the template is compiled.
template HRESULT FormatIEEENumber<BYTE>(const WriteSpecifier&, BYTE, StageBytes*);
template HRESULT FormatIEEENumber<SHORT>(const WriteSpecifier&, SHORT, StageBytes*);
template HRESULT FormatIEEENumber<LONG>(const WriteSpecifier&, LONG, StageBytes*);
template HRESULT FormatIEEENumber<LONGLONG>(const WriteSpecifier&, LONGLONG, StageBytes*);
template HRESULT FormatIEEENumber<float>(const WriteSpecifier&, float, StageBytes*);
template HRESULT FormatIEEENumber<double>(const WriteSpecifier&, double, StageBytes*);

}  // namespace CFormattedIo::detail
