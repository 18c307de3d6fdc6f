/*
 * Converts GUIDs to and from the 36-character registry text form. ParseGuid walks a position
 * through the text with ReadHex and Expect. Each helper checks the length before reading, so short
 * text fails instead of reading past the end.
 */
#include "platform/guid.h"

#include <cwchar>

namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[*pos]; advances *pos.
bool ReadHex(std::wstring_view text, size_t* pos, int digits, uint64_t* value) {
  if (*pos + digits > text.size()) return false;
  uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int h = HexValue(text[*pos + i]);
    if (h < 0) return false;
    // Each digit shifts the value up four bits; for example, "1A" gives 1, then (1 << 4) | 10 =
    // 26.
    v = (v << 4) | static_cast<uint64_t>(h);
  }
  *pos += digits;
  *value = v;
  return true;
}

bool Expect(std::wstring_view text, size_t* pos, wchar_t c) {
  if (*pos >= text.size() || text[*pos] != c) return false;
  ++*pos;
  return true;
}

}  // namespace

std::wstring FormatGuid(const GUID& g) {
  // 38 characters plus the terminating NUL fit in 40.
  wchar_t buf[40];
  std::swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

bool ParseGuid(std::wstring_view text, GUID* out) {
  const bool braced = !text.empty() && text.front() == L'{';
  if (braced) {
    // A lone "{" fails here, since its last character is also '{'; so substr always sees at least
    // two characters.
    if (text.back() != L'}') return false;
    text = text.substr(1, text.size() - 2);
  }
  // 8 + 4 + 4 + 4 + 12 hex digits and 4 dashes make 36.
  if (text.size() != 36) return false;
  size_t pos = 0;
  uint64_t d1, d2, d3, v;
  GUID g{};
  if (!ReadHex(text, &pos, 8, &d1) || !Expect(text, &pos, L'-') || !ReadHex(text, &pos, 4, &d2) ||
      !Expect(text, &pos, L'-') || !ReadHex(text, &pos, 4, &d3) || !Expect(text, &pos, L'-')) {
    return false;
  }
  for (int i = 0; i < 8; ++i) {
    // The fourth dash falls before Data4[2], splitting the eight bytes into 2 and 6.
    if (i == 2 && !Expect(text, &pos, L'-')) return false;
    if (!ReadHex(text, &pos, 2, &v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  g.Data1 = static_cast<uint32_t>(d1);
  g.Data2 = static_cast<uint16_t>(d2);
  g.Data3 = static_cast<uint16_t>(d3);
  *out = g;
  return true;
}
