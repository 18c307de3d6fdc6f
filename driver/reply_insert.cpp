/*
 * Quotes a reply inside an error text: at most 256 characters, with each NUL shown as "\0".
 */
#include "driver/reply_insert.h"

std::wstring ReplyInsert(std::wstring_view reply) {
  const std::wstring_view quoted = reply.substr(0, kMaxReplyInsertCharacters);
  std::wstring text;
  text.reserve(quoted.size() + 48);
  for (const wchar_t c : quoted) {
    if (c == L'\0') {
      text.append(L"\\0");
    } else {
      text.push_back(c);
    }
  }
  // For example, a 300-character reply keeps 256 characters and then adds "... (cut; 300
  // characters in all)".
  if (quoted.size() < reply.size()) {
    text.append(L"... (cut; ").append(std::to_wstring(reply.size())).append(L" characters in all)");
  }
  return text;
}
