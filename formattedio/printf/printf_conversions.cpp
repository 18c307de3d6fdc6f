// The C library's printf conversions for one value, built on std::to_chars so
// the text never depends on the process locale. The results equal glibc's
// snprintf byte for byte for the flags, widths and precisions the grammar
// admits.
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "formattedio/printf/write_steps.h"

namespace CFormattedIo::detail {
namespace {

void AppendBlanks(StageBytes* out, size_t n) { out->append(n, ' '); }

// sign, then zeros, then body, padded to the width by the flags.
void AppendField(StageBytes* out, const WriteSpecifier& specifier, std::string_view sign, size_t zeros,
                 std::string_view body, bool zero_fill) {
  // The zero fill goes after the sign: "-" and "42" at width 5 give "-0042".
  const size_t length = sign.size() + zeros + body.size();
  const size_t width = specifier.width > 0 ? static_cast<size_t>(specifier.width) : 0;
  const size_t pad = width > length ? width - length : 0;
  if (pad && !specifier.left && !zero_fill) AppendBlanks(out, pad);
  out->append(sign);
  if (pad && !specifier.left && zero_fill) out->append(pad, '0');
  out->append(zeros, '0');
  out->append(body);
  // A left flag outranks zero_fill, since both fill branches above require !left.
  if (pad && specifier.left) AppendBlanks(out, pad);
}

std::string_view SignOf(const WriteSpecifier& specifier, bool negative) {
  // Plus outranks space, and a negative value always shows a minus.
  if (negative) return "-";
  if (specifier.plus) return "+";
  if (specifier.space) return " ";
  return {};
}

int BaseOf(char conv) {
  switch (conv) {
    case 'o': return 8;
    case 'x':
    case 'X': return 16;
    default: return 10;
  }
}

void ToUpper(char* begin, char* end) {
  for (char* p = begin; p != end; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
}

std::chars_format RealFormat(char conv) {
  switch (conv) {
    case 'e':
    case 'E': return std::chars_format::scientific;
    case 'g':
    case 'G': return std::chars_format::general;
    default: return std::chars_format::fixed;
  }
}

}  // namespace

void AppendCInteger(StageBytes* out, const WriteSpecifier& specifier, char conv, bool negative,
                    uint64_t magnitude) {
  // Only d and i show a sign; o, u, x and X print the magnitude alone.
  const bool is_signed = conv == 'd' || conv == 'i';
  // The longest output, the 64-bit maximum in octal, has 22 digits.
  std::array<char, 24> digits;
  char* end = digits.data();
  // An explicit precision of 0 writes no digit for the value 0.
  if (magnitude != 0 || specifier.precision != 0) {
    end = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude, BaseOf(conv)).ptr;
  }
  if (conv == 'X') ToUpper(digits.data(), end);
  const std::string_view body(digits.data(), static_cast<size_t>(end - digits.data()));
  const size_t precision = specifier.precision > 0 ? static_cast<size_t>(specifier.precision) : 0;
  // The precision is a minimum digit count: 7 with precision 3 becomes "007".
  const size_t zeros = precision > body.size() ? precision - body.size() : 0;
  const std::string_view sign = is_signed ? SignOf(specifier, negative) : std::string_view();
  // A given precision turns the zero flag off.
  AppendField(out, specifier, sign, zeros, body, specifier.zero && specifier.precision < 0);
}

void AppendCReal(StageBytes* out, const WriteSpecifier& specifier, char conv, double value) {
  const bool upper = conv == 'E' || conv == 'G';
  // signbit rather than a comparison, so -0.0 prints as "-0.000000".
  const std::string_view sign = SignOf(specifier, std::signbit(value));
  const double magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) {
    const bool nan = std::isnan(magnitude);
    // NaN and infinity are padded with blanks even under the zero flag.
    AppendField(out, specifier, sign, 0, nan ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf"), false);
    return;
  }
  const int precision = specifier.precision < 0 ? 6 : specifier.precision;
  // Fixed notation of the largest double has 309 digits before the point.
  const size_t bound = static_cast<size_t>(precision) + 320;
  std::array<char, 512> local;
  std::string large;
  char* begin = local.data();
  if (bound > local.size()) {
    large.resize(bound);
    begin = large.data();
  }
  char* end = std::to_chars(begin, begin + bound, magnitude, RealFormat(conv), precision).ptr;
  if (upper) ToUpper(begin, end);
  AppendField(out, specifier, sign, 0, std::string_view(begin, static_cast<size_t>(end - begin)),
              specifier.zero);
}

void AppendPadded(StageBytes* out, const WriteSpecifier& specifier, std::string_view text) {
  // Text has no sign and is never zero-filled.
  AppendField(out, specifier, {}, 0, text, false);
}

}  // namespace CFormattedIo::detail
