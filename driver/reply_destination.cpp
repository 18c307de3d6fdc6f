#include "driver/reply_destination.h"

#include <optional>
#include <string>
#include <vector>

#include "driver/name_text.h"
#include "formattedio/format_grammar.h"
#include "platform/text_encoding.h"

namespace {

using CFormattedIo::FormatItem;

// The storage an item stores into; nullopt for an item that stores no single
// value of a number type.
std::optional<ReplyStorage> StorageOfItem(const FormatItem& item) {
  switch (item.kind) {
    case CFormattedIo::kReadInteger:
      switch (item.parts.size) {
        case 'b': return ReplyStorage::kByte;
        case 'h': return ReplyStorage::kInt16;
        case 'I': return ReplyStorage::kInt64;
        default: return ReplyStorage::kInt32;
      }
    case CFormattedIo::kReadReal: {
      const char size = item.parts.size;
      return size == 'l' || size == 'L' ? ReplyStorage::kDouble : ReplyStorage::kFloat;
    }
    case CFormattedIo::kReadEnum:
    case CFormattedIo::kReadEnumScanset:
      return EqualsIgnoreCase(NarrowToWide(item.parts.enum_name), L"VARIANT_BOOL") ? ReplyStorage::kInt16
                                                                              : ReplyStorage::kInt32;
    default:
      return std::nullopt;
  }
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
    if (item.parts.suppressed) continue;  // read, but stored nowhere
    const std::optional<ReplyStorage> item_storage = StorageOfItem(item);
    if (!item_storage || *item_storage != storage) return false;
    ++stored;
  }
  return stored == 1;
}
