// Replies that hold control characters, each with the quote an error text
// makes of it, for the tests of every text a quoted reply reaches: the COM
// error information, the C error text and the trace's record. Each is a mode
// reply, or an identity's model, that the driver does not know, with the
// controls inside it (the driver trims blanks and line ends from the ends).
#pragma once

#include <string_view>

struct ControlCharacterReply {
  int line;
  std::string_view reply;
  std::string_view quoted;
};

inline constexpr ControlCharacterReply kControlCharacterReplies[] = {
    {__LINE__, "MODE \x1B[2J G", "MODE \\x1B[2J G"},
    {__LINE__, "MO\aDE G", "MO\\x07DE G"},
    {__LINE__, "MO\x7F" "DE G", "MO\\x7FDE G"},
    {__LINE__, "MO\rDE G", "MO\\x0DDE G"},
    {__LINE__, "MO\nDE G", "MO\\x0ADE G"},
    {__LINE__, "MO\x01\x1F" "DE G", "MO\\x01\\x1FDE G"},
    {__LINE__, "MO\tDE G", "MO\tDE G"},
    {__LINE__, std::string_view("MO\0DE G", 7), "MO\\0DE G"},
};
