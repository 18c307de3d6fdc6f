/*
 * Implements locale-independent case folding, case-blind comparison, white-space trimming and
 * integer reading over wide text. ToLowerCase and EqualsIgnoreCase both fold each character
 * through FoldCase, and the trimming and parsing skip characters by IsWhiteSpace.
 */
#include "contracts/name_text.h"

#include <algorithm>
#include <limits>

wchar_t FoldCase(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + (L'a' - L'A'));
  // Latin-1 capitals sit 0x20 below their small letters; U+00D7 is the
  // multiplication sign, not a letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 0x20);
  return c;
}

std::wstring ToLowerCase(std::wstring_view text) {
  std::wstring lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), FoldCase);
  return lower;
}

bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
  // The four-iterator form of std::equal returns false when the lengths differ, so a text that
  // only matches the start of the other never counts as equal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](wchar_t x, wchar_t y) { return FoldCase(x) == FoldCase(y); });
}

bool IsWhiteSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

std::wstring_view TrimWhiteSpace(std::wstring_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

LONG ParseLeadingInteger(std::wstring_view text) {
  size_t at = 0;
  while (at < text.size() && IsWhiteSpace(text[at])) ++at;
  bool negative = false;
  // A sign with no digits after it still yields 0.
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
  // One past LONG's maximum, so "-2147483648" keeps its full magnitude and reaches LONG's minimum
  // exactly.
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<LONG>::max()) + 1;
  long long magnitude = 0;
  for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
    // Capping each step at kLimit keeps the long long from overflowing however many digits follow;
    // for example "99999999999" stops at 2147483648 and is then clamped to 2147483647.
    magnitude = std::min(magnitude * 10 + (text[at] - L'0'), kLimit);
  }
  const long long value = negative ? -magnitude : magnitude;
  return static_cast<LONG>(std::clamp<long long>(value, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}
