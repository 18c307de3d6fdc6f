#include "platform/reply_insert.h"

namespace {

// A control character a terminal or a C string would act on: every one below
// a blank but tab, and DEL.
bool IsShownEscaped(wchar_t c) { return (c < L' ' && c != L'\t') || c == 0x7F; }

void AppendEscaped(std::wstring* text, wchar_t c) {
  if (c == L'\0') {
    text->append(L"\\0");
    return;
  }
  static constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
  text->append(L"\\x");
  text->push_back(kHexDigits[(c >> 4) & 0xF]);
  text->push_back(kHexDigits[c & 0xF]);
}

}  // namespace

std::wstring ReplyInsert(std::wstring_view reply) {
  // The cut is made on the reply, before any escape, so no escape is ever cut
  // in half and the count in the mark is the reply's own.
  const std::wstring_view quoted = reply.substr(0, kMaxReplyInsertCharacters);
  std::wstring text;
  text.reserve(quoted.size() + 48);
  for (const wchar_t c : quoted) {
    if (IsShownEscaped(c)) {
      AppendEscaped(&text, c);
    } else {
      text.push_back(c);
    }
  }
  if (quoted.size() < reply.size()) {
    text.append(L"... (cut; ").append(std::to_wstring(reply.size())).append(L" characters in all)");
  }
  return text;
}
