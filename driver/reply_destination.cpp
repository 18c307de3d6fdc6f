#include "driver/reply_destination.h"

#include <optional>
#include <string>
#include <vector>

#include "driver/name_text.h"
#include "formattedio/format_grammar.h"
#include "platform/text_encoding.h"

namespace {

using CFormattedIo::FormatItem;

// The size letter of an integer or real conversion: the character right
// before its conversion letter, when it is one.
char SizeLetter(std::string_view text) {
  if (text.size() < 2) return 0;
  const char size = text[text.size() - 2];
  return std::string_view("bhlLI").find(size) == std::string_view::npos ? 0 : size;
}

std::string_view EnumName(std::string_view text) {
  const size_t open = text.find('{');
  const size_t close = text.find('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  std::string_view name = text.substr(open + 1, close - open - 1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return name;
}

// The storage an item stores into; nullopt for an item that stores no single
// value of a number type.
std::optional<ReplyStorage> StorageOfItem(const FormatItem& item) {
  const std::string_view text = item.Text();
  switch (item.kind) {
    case CFormattedIo::kReadInteger:
      switch (SizeLetter(text)) {
        case 'b': return ReplyStorage::kByte;
        case 'h': return ReplyStorage::kInt16;
        case 'I': return ReplyStorage::kInt64;
        default: return ReplyStorage::kInt32;
      }
    case CFormattedIo::kReadReal: {
      const char size = SizeLetter(text);
      return size == 'l' || size == 'L' ? ReplyStorage::kDouble : ReplyStorage::kFloat;
    }
    case CFormattedIo::kReadEnum:
    case CFormattedIo::kReadEnumScanset:
      return EqualsIgnoreCase(NarrowToWide(EnumName(text)), L"VARIANT_BOOL") ? ReplyStorage::kInt16
                                                                              : ReplyStorage::kInt32;
    default:
      return std::nullopt;
  }
}

// A "*" right after the "%" (and its blanks) reads a value and stores none.
bool IsSuppressed(const FormatItem& item) {
  const std::string_view text = item.Text();
  const size_t after = text.find_first_not_of(" \t", 1);
  return after != std::string_view::npos && text[after] == '*';
}

}  // namespace

bool ReplyFormatStores(std::wstring_view format, ReplyStorage storage) {
  const std::string narrow = WideToNarrow(format);
  std::vector<FormatItem> items;
  if (FAILED(CFormattedIo::SplitReadFormat(narrow, &items))) return false;
  int stored = 0;
  for (const FormatItem& item : items) {
    if (item.kind == CFormattedIo::kReadLiteral) continue;
    // A "#" takes a count argument, which a single destination cannot be.
    if (item.Text().find('#') != std::string_view::npos) return false;
    if (IsSuppressed(item)) continue;
    const std::optional<ReplyStorage> item_storage = StorageOfItem(item);
    if (!item_storage || *item_storage != storage) return false;
    ++stored;
  }
  return stored == 1;
}
