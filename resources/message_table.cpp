#include "resources/message_table.h"

#include <array>

namespace {

constexpr HRESULT H(uint32_t bits) { return MakeHResult(bits); }

constexpr std::array<MessageEntry, 45> kMessages = {{
    {1, L"Quobel: Success.", 0},
    {2, L"Quobel: Unrecoverable failure.", H(0x80047000)},
    {3, L"Quobel: Instrument error detected.  Use ErrorQuery() to determine error(s).", H(0x80047001)},
    {4, L"Quobel: Cannot open file.", H(0x80047002)},
    {5, L"Quobel: Error reading file.", H(0x80047003)},
    {6, L"Quobel: Error writing file.", H(0x80047004)},
    {7, L"Quobel: The path name is invalid.", H(0x8004700B)},
    {8, L"Quobel: Invalid value (%1) for method %2, parameter %3.", H(0x80047010)},
    {9, L"Quobel: Does not support this class-compliant feature: method %1.", H(0x80047011)},
    {10, L"Quobel: Does not support this class-compliant feature: property %1.", H(0x80047012)},
    {11,
     L"Quobel: Does not support this class-compliant feature: (enumeration) value %1 passed as the value for "
     L"parameter %2 in method %3.",
     H(0x80047013)},
    {12, L"Quobel: A connection to the instrument has not been established.", H(0x8004701D)},
    {13, L"Quobel: Unknown channel name.", H(0x80047020)},
    {14, L"Quobel: Too many files are opened.", H(0x80047023)},
    {15, L"Quobel: A channel name is required.", H(0x80047044)},
    {16, L"Quobel: The option string is missing an option name.", H(0x80047049)},
    {17, L"Quobel: The option string is missing an option value.", H(0x8004704A)},
    {18, L"Quobel: The %1 name in the option string is unknown.", H(0x8004704B)},
    {19, L"Quobel: The %1 value in the option string is unknown.", H(0x8004704C)},
    {20, L"Quobel: Could not allocate necessary memory.", H(0x80047056)},
    {21, L"Quobel: Operation in progress.", H(0x80047057)},
    {22, L"Quobel: Null pointer passed for method %1, parameter %2.", H(0x80047058)},
    {23, L"Quobel: Unexpected response from the instrument.", H(0x80047059)},
    {24, L"Quobel: File not found.", H(0x8004705B)},
    {25, L"Quobel: Invalid file format.", H(0x8004705C)},
    {26, L"Quobel: The instrument status is not available.", H(0x8004705D)},
    {27, L"Quobel: Instrument ID query failed.", H(0x8004705E)},
    {28, L"Quobel: Instrument reset failed.", H(0x8004705F)},
    {29, L"Quobel: Unknown resource.", H(0x80047060)},
    {30, L"Quobel: The driver is already initialized.", H(0x80047061)},
    {31, L"Quobel: The simulation state cannot be changed.", H(0x80047062)},
    {32, L"Quobel: The number of levels in the selector is not valid for the %1 repeated capability.", H(0x80047063)},
    {33, L"Quobel: The range %1 is not valid for the repeated capability %2.", H(0x80047064)},
    {34, L"Quobel: Unknown name in selector.", H(0x80047065)},
    {35, L"Quobel: The repeated capability selector is badly-formed.", H(0x80047066)},
    {36, L"Quobel: Unknown physical repeated capability selector.", H(0x80047067)},
    {37, L"Quobel: ID Query is not supported by this instrument.", H(0x00047065)},
    {38, L"Quobel: Reset is not supported by this instrument.", H(0x00047066)},
    {39, L"Quobel: Self test is not supported by this instrument.", H(0x00047067)},
    {40, L"Quobel: Error query is not supported by this instrument.", H(0x00047068)},
    {41, L"Quobel: Firmware revision query is not supported by this instrument.", H(0x00047069)},
    {42, L"Quobel: I/O error: %1.", H(0x80044214)},
    {43, L"Quobel: I/O timeout error: %1.", H(0x80044215)},
    {44, L"Quobel: Instrument model does not support this feature: %1.", H(0x80044216)},
    {45, L"Quobel:", H(0x80044001)},
}};

}  // namespace

const MessageEntry* FindMessage(LONG id) {
  if (id < kFirstMessageId || id > kLastMessageId) return nullptr;
  return &kMessages[static_cast<size_t>(id - kFirstMessageId)];
}

bool MessageHasHelp(LONG id) { return id >= 42 && id <= 45; }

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
    } else {
      out.push_back(c);
    }
  }
  // The table's texts are already trimmed; inserts may add white space at the ends.
  const size_t first = out.find_first_not_of(L" \t\r\n");
  const size_t last = out.find_last_not_of(L" \t\r\n");
  *text = first == std::wstring::npos ? std::wstring() : out.substr(first, last - first + 1);
  return true;
}
