/*
 * Counts the virtual names that a driver session's store text gives, without making any objects. A
 * VirtualName element gives one name, or the sum of its ranges. A range counts only when all three
 * bounds parse and VirtualRangeFault accepts them. CheckSessionNameTotal adds the names one
 * element at a time and throws at the first that passes the bound.
 */
#include "configserver/virtual_name_count.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "configserver/store_error.h"
#include "configserver/store_values.h"
#include "ivi_config_store.h"

namespace {

// Unlike ReadStoreValue, a missing or unparsable bound gives none instead of throwing, so counting
// never raises a value error itself.
std::optional<LONG> ParsedBound(const StoreElement& range, std::wstring_view attribute) {
  const std::wstring* text = range.Attribute(attribute);
  LONG value = 0;
  if (!text || !ParseStoreValue(*text, &value)) return std::nullopt;
  return value;
}

// The names a range gives to the session's total: none when its getters
// refuse it, since they report it themselves.
int64_t AcceptedRangeNames(const StoreElement& range) {
  const std::optional<LONG> min = ParsedBound(range, L"Min"), max = ParsedBound(range, L"Max"),
                            start = ParsedBound(range, L"StartingPhysicalIndex");
  if (!min || !max || !start) return 0;
  const VirtualRangeBounds bounds{*min, *max, *start};
  return VirtualRangeFault(bounds).empty() ? bounds.NameCount() : 0;
}

int64_t VirtualNameNames(const StoreElement& name) {
  const std::vector<const StoreElement*> ranges = name.Children(L"VirtualRange");
  // A name with no range elements below it stands for itself, one name.
  if (ranges.empty()) return 1;
  int64_t names = 0;
  for (const StoreElement* range : ranges) names += AcceptedRangeNames(*range);
  return names;
}

}  // namespace

// Computed in 64 bits: Min INT32_MIN and Max INT32_MAX give 4294967296, which a LONG cannot hold;
// Min 1 and Max 4 give 4.
int64_t VirtualRangeBounds::NameCount() const { return max < min ? 0 : int64_t{max} - min + 1; }

std::wstring VirtualRangeFault(const VirtualRangeBounds& bounds) {
  const int64_t names = bounds.NameCount();
  if (names > kIviMaxVirtualRangeNames) {
    return L"gives more than " + std::to_wstring(kIviMaxVirtualRangeNames) + L" names";
  }
  // start + names - 1 is the last physical index: start 2147483640 with 10 names reaches
  // 2147483649 and is refused. A single name uses start itself, which already fits.
  if (names > 1 && bounds.start + names - 1 > INT32_MAX) {
    return L"has physical indices beyond " + std::to_wstring(INT32_MAX);
  }
  return L"";
}

void CheckSessionNameTotal(const StoreElement& session) {
  int64_t total = 0;
  for (const StoreElement& child : session.children) {
    // Only direct VirtualName children of the session are counted.
    if (child.name != L"VirtualName") continue;
    total += VirtualNameNames(child);
    if (total > kIviMaxSessionVirtualNames) {
      throw StoreError(E_IVICONFIG_INVALID_VALUE, session.Label() + L" gives more than " +
                                                      std::to_wstring(kIviMaxSessionVirtualNames) + L" virtual names.");
    }
  }
}
