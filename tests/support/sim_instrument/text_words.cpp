/*
 * Locale-free text helpers built on std::from_chars and std::to_chars. Each parser succeeds only
 * when its input is consumed whole, so trailing characters, an empty word or an out-of-range value
 * give nothing.
 */
#include "text_words.h"

#include <charconv>
#include <cmath>

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// std::from_chars takes no leading '+'; instruments do.
std::string_view WithoutPlus(std::string_view text) {
  // "+5" becomes "5", but "+-5" and a lone "+" are kept, so from_chars rejects them.
  return (text.size() > 1 && text.front() == '+' && text[1] != '-') ? text.substr(1) : text;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<double> ParseReal(std::string_view text) {
  text = WithoutPlus(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", and isfinite turns those away; a value too large comes
  // back as an error code.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int64_t> ParseInteger(std::string_view text, int64_t minimum, int64_t maximum) {
  text = WithoutPlus(text);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> ParseHexBytes(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    // Each pair is parsed on its own, so "4a0F" gives 0x4A then 0x0F, and a sign or any non-hex
    // character fails its pair.
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

void AppendReal(std::string& out, double value) {
  char digits[32];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  // On failure the empty range digits..digits is appended, which adds nothing.
  out.append(digits, ec == std::errc() ? end : digits);
}
