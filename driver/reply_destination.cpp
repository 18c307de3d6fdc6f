#include "driver/reply_destination.h"

#include <optional>

#include "formattedio/format_grammar.h"
#include "formattedio/size_families.h"

namespace {

using CFormattedIo::FormatItem;

// The storage of the type that a size family gives a size letter.
template <class Family>
ReplyStorage StorageOfSize(char size) {
  return Family::Visit(size, []<class T>(std::type_identity<T>) { return StorageOf<T>(); });
}

// The storage an item stores into; nullopt for an item that stores no single
// value of a number type.
std::optional<ReplyStorage> StorageOfItem(const FormatItem& item) {
  switch (item.kind) {
    case CFormattedIo::kReadInteger:
      return StorageOfSize<CFormattedIo::IntegerSizes>(item.parts.size);
    case CFormattedIo::kReadReal:
      return StorageOfSize<CFormattedIo::RealSizes>(item.parts.size);
    case CFormattedIo::kReadEnum:
    case CFormattedIo::kReadEnumScanset:
      return CFormattedIo::NamesVariantBool(item.parts.enum_name) ? ReplyStorage::kBoolean : ReplyStorage::kInt32;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool ReplyFormatStores(std::wstring_view format, ReplyStorage storage) {
  CFormattedIo::ParsedFormatRef parsed;
  if (FAILED(CFormattedIo::ParseReadFormat(format, &parsed))) return false;
  int stored = 0;
  for (const FormatItem& item : parsed->items) {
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
