// The one case fold of names matched in any case (registry keys, option and
// DRIVERSETUP names, enumeration type names, member keys): ASCII and Latin-1
// capitals to their small letters, the same in every process locale.
// Header-only, so every module folds alike without a call into the platform.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Lower case of ASCII and Latin-1 letters; every other character unchanged.
constexpr wchar_t FoldCase(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return static_cast<wchar_t>(c + (L'a' - L'A'));
  // Latin-1 capitals sit 0x20 below their small letters; U+00D7 is the
  // multiplication sign, not a letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<wchar_t>(c + 0x20);
  return c;
}

inline std::wstring FoldCase(std::wstring_view text) {
  std::wstring folded(text);
  for (wchar_t& c : folded) c = FoldCase(c);
  return folded;
}

inline bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](wchar_t x, wchar_t y) { return FoldCase(x) == FoldCase(y); });
}
