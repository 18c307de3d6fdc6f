// The printf engine's item table (write_items.cpp): one row per write kind,
// with the layout the write grammar matches and the handler that writes it.
#pragma once

#include "formattedio/format_grammar.h"
#include "formattedio/printf/write_steps.h"

namespace CFormattedIo::detail {

// Writes one item of the split format by its kind's handler. E_INVALIDARG for
// a kind outside the table.
[[nodiscard]] HRESULT WriteItem(WriteCall& call, const FormatItem& item);

}  // namespace CFormattedIo::detail
