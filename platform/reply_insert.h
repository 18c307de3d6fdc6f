// How an error text quotes what an instrument sent. The quote is bounded, so a
// reply of any length costs the text no more than a line a person can read,
// and a control character shows escaped: a NUL as the two characters "\0", so
// that it ends no text early (a COM description, a C caller's buffer or a
// trace attribute), and every other one but tab as "\x" and two upper-case hex
// digits ("\x1B" for ESC, "\x7F" for DEL), so that a reply cannot move a
// cursor or start a terminal escape on the screen of whoever prints the text.
// A backslash in the reply is passed through as it is. The driver and the
// VISA-COM component quote replies through this one function.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/export.h"

// The most characters of a reply an error text quotes.
inline constexpr size_t kMaxReplyInsertCharacters = 256;

// reply as an error text quotes it: its first kMaxReplyInsertCharacters
// characters, each NUL as "\0" and each other control character but tab as
// "\xHH", then, when it was longer, the mark "... (cut; <length> characters in
// all)". The cut counts the reply's characters, not the escapes shown.
VQ_PLATFORM_API std::wstring ReplyInsert(std::wstring_view reply);
