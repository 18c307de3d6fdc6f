#include "resources/message_table.h"

#include <array>

#include "platform/white_space.h"

namespace {

// The catalogue's rows stand in the reporter interface's order; the table is
// indexed by number.
constexpr std::array<MessageEntry, kLastMessageId> SortedById() {
  constexpr MessageEntry kRows[] = {
#define VQ_MESSAGE_ENTRY(where, name, id, hresult, status, text, status_text, params, inserts) \
  {id, text, MakeHResult(hresult), status, status_text},
      VQ_MESSAGE_CATALOGUE(VQ_MESSAGE_ENTRY, VQ_NO_GENERIC)
#undef VQ_MESSAGE_ENTRY
  };
  static_assert(std::size(kRows) == kLastMessageId - kFirstMessageId + 1);
  std::array<MessageEntry, kLastMessageId> table{};
  for (const MessageEntry& row : kRows) table[static_cast<size_t>(row.id - kFirstMessageId)] = row;
  return table;
}

constexpr std::array<MessageEntry, kLastMessageId> kMessages = SortedById();

// Every number from the first to the last names exactly one row.
constexpr bool IdsAreDense() {
  for (size_t i = 0; i < kMessages.size(); ++i) {
    if (kMessages[i].id != kFirstMessageId + static_cast<LONG>(i)) return false;
  }
  return true;
}
static_assert(IdsAreDense(), "message numbers must run from 1 to 45 without gaps or repeats");

}  // namespace

std::span<const MessageEntry> Messages() { return kMessages; }

const MessageEntry* FindMessage(LONG id) {
  if (id < kFirstMessageId || id > kLastMessageId) return nullptr;
  return &kMessages[static_cast<size_t>(id - kFirstMessageId)];
}

bool MessageHasHelp(LONG id) {
  switch (static_cast<MessageId>(id)) {
    case MessageId::IoError:
    case MessageId::IoTimeout:
    case MessageId::ModelNotSupported:
    case MessageId::ErrorInvalidValue:
      return true;
    default:
      return false;
  }
}

bool FormatMessageText(LONG id, InsertList inserts, std::wstring* text) {
  const MessageEntry* entry = FindMessage(id);
  if (!entry) return false;
  std::wstring out;
  const std::wstring_view source = entry->text;
  for (size_t i = 0; i < source.size(); ++i) {
    const wchar_t c = source[i];
    if (c == L'%' && i + 1 < source.size() && source[i + 1] >= L'1' && source[i + 1] <= L'3') {
      const size_t index = static_cast<size_t>(source[i + 1] - L'1');
      if (index < inserts.size()) out.append(inserts.begin()[index]);
      ++i;
      // An insert that ends its own sentence takes the place of the text's period.
      if (i + 1 < source.size() && source[i + 1] == L'.' && out.ends_with(L'.')) ++i;
    } else {
      out.push_back(c);
    }
  }
  // The table's texts are already trimmed; inserts may add white space at the ends.
  text->assign(TrimEnds(out, IsBlankOrLineEnd<wchar_t>));
  return true;
}
