// How an error text quotes what an instrument sent. The quote is bounded, so a
// reply of any length costs the text no more than a line a person can read,
// and a NUL shows as the two characters "\0", so that it ends no text early
// (a COM description, a C caller's buffer or a trace attribute).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most characters of a reply an error text quotes.
inline constexpr size_t kMaxReplyInsertCharacters = 256;

// reply as an error text quotes it: its first kMaxReplyInsertCharacters
// characters, each NUL as "\0", then, when it was longer, the mark
// "... (cut; <length> characters in all)".
std::wstring ReplyInsert(std::wstring_view reply);
