/*
 * Thin readers of text, built on the platform's white-space test.
 */
#include "driver/name_text.h"

#include <algorithm>
#include <limits>

std::wstring_view TrimWhiteSpace(std::wstring_view text) { return TrimEnds(text, IsWhiteSpace<wchar_t>); }

LONG ParseLeadingInteger(std::wstring_view text) {
  size_t at = 0;
  while (at < text.size() && IsWhiteSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
  // The magnitude stops one past LONG max, which is the magnitude of LONG min. For example,
  // "-2147483648" keeps 2147483648 and negates it exactly, while "99999999999" saturates at
  // 2147483648 and then clamps to 2147483647.
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<LONG>::max()) + 1;
  long long magnitude = 0;
  for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
    magnitude = std::min(magnitude * 10 + (text[at] - L'0'), kLimit);
  }
  const long long value = negative ? -magnitude : magnitude;
  return static_cast<LONG>(std::clamp<long long>(value, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}
