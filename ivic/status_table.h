// The IVI-C statuses that the C interface raises by itself, with their texts.
// The statuses of the driver's messages come from the message table.
#pragma once

#include <span>
#include <string_view>

#include "vqQuobel.h"

struct StatusRow {
  ViStatus status;
  std::wstring_view text;
};

std::span<const StatusRow> OwnStatusRows();
