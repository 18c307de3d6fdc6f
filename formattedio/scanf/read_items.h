// The scanf engine's item table (read_items.cpp): one row per read kind, with
// the layout the read grammar matches and the handler that reads it.
#pragma once

#include "formattedio/format_grammar.h"
#include "formattedio/scanf/scan_handlers.h"

namespace CFormattedIo {

// Reads one item of the split format by its kind's handler. E_INVALIDARG for
// a kind outside the table.
[[nodiscard]] HRESULT ScanItem(ReadCall& call, const FormatItem& item);

}  // namespace CFormattedIo
