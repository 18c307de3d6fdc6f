// The driver's message table: ids 1 to 45, each with its text (inserts %1 to
// %3), its HRESULT and whether it carries the help file. One table serves the
// COM error information and, later, the IVI-C status mapping.
#pragma once

#include <string>
#include <string_view>

#include "contracts/i_error_reporter.h"
#include "platform/com_types.h"

struct MessageEntry {
  LONG id;
  std::wstring_view text;  // as formatted, before inserts; no trailing line end
  HRESULT hr;
};

inline constexpr LONG kFirstMessageId = 1;
inline constexpr LONG kLastMessageId = 45;
inline constexpr std::wstring_view kHelpFile = L"Quobel.chm";
inline constexpr DWORD kHelpContext = 3;

// The entry of `id`, or null when the table has none.
const MessageEntry* FindMessage(LONG id);

// Ids 42 to 45 carry the help file and context.
bool MessageHasHelp(LONG id);

// Formats the text of `id` with the inserts (%1..%3; an insert that is not
// supplied reads as empty). Returns false when the table lacks the id.
bool FormatMessageText(LONG id, InsertList inserts, std::wstring* text);
