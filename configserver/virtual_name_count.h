// How many names virtual names give: each range its own, bounded by
// kIviMaxVirtualRangeNames, and one driver session's names together, bounded
// by kIviMaxSessionVirtualNames. The count reads only the store's text, so a
// session is refused before any client makes one of its names.
#pragma once

#include <cstdint>
#include <string>

#include "configserver/store_element.h"
#include "platform/com_types.h"

struct VirtualRangeBounds {
  LONG min, max, start;

  // The names Min to Max give; 0 when Max is below Min.
  int64_t NameCount() const;
};

// Why the store refuses a range of those bounds (the end of its error text);
// empty when it accepts it.
std::wstring VirtualRangeFault(const VirtualRangeBounds& bounds);

// Throws StoreError with E_IVICONFIG_INVALID_VALUE when the virtual names of
// the session element give more than kIviMaxSessionVirtualNames names. A name
// without ranges gives one; a range that its own getters refuse gives none.
void CheckSessionNameTotal(const StoreElement& session);
