// The trailing timeout argument that keeps the session's current timeout. Every
// value at or below it does the same; -1 and above apply to one call only.
#pragma once

#include "platform/com_types.h"

inline constexpr LONG kKeepTimeout = -2;
