// The driver's message table, built from the message catalogue
// (contracts/message_catalogue.h): for each message its number, COM
// error text (inserts %1 to %3), HRESULT, IVI-C status and status text, and
// whether it carries the help file. The driver's error reporter formats the
// COM texts from it; the C interface maps HRESULTs to statuses and statuses
// to texts from it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "contracts/i_error_reporter.h"
#include "platform/com_types.h"
#include "vqQuobel.h"

struct MessageEntry {
  LONG id;
  std::wstring_view text;  // as formatted, before inserts; no trailing line end
  HRESULT hr;
  ViStatus status;
  std::wstring_view status_text;
};

inline constexpr LONG kFirstMessageId = 1;
inline constexpr LONG kLastMessageId = 45;
inline constexpr std::wstring_view kHelpFile = L"Quobel.chm";
inline constexpr DWORD kHelpContext = 3;

// Every message, in the order of its number.
std::span<const MessageEntry> Messages();

// The entry of `id`, or null when the table has none.
const MessageEntry* FindMessage(LONG id);
inline const MessageEntry* FindMessage(MessageId id) { return FindMessage(static_cast<LONG>(id)); }

// The messages that carry the help file and context: those whose HRESULTs
// the type library publishes (ids 42 to 45).
bool MessageHasHelp(LONG id);

// Formats the text of `id` with the inserts (%1..%3; an insert that is not
// supplied reads as empty). Returns false when the table lacks the id.
bool FormatMessageText(LONG id, InsertList inserts, std::wstring* text);
