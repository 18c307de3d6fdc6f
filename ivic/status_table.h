// The IVI-C statuses of the interface: for each, the driver message that
// raises it (so its HRESULT comes from the driver's message table) and the
// status's own text.
#pragma once

#include <span>
#include <string_view>

#include "platform/com_types.h"
#include "vqQuobel.h"

struct StatusRow {
  LONG message_id;  // 0: the status is the interface's own, no message raises it
  ViStatus status;
  std::wstring_view text;
};

// Every row; a status raised by two messages appears twice, and its text is
// that of its first row.
std::span<const StatusRow> StatusRows();
