/*
 * Holds the IQuobel property table, one row per property in the order of the property list, and
 * checks at compile time that the two match. PropertyRow finds a row by indexing the table with
 * the enum value. InRange and IsAccepted are the value checks that the property frames make before
 * a put. Fields a row leaves out keep the header's defaults, so a ranged row without a minimum
 * starts at 0.
 */
#include "driver/quobel_properties.h"

#include <cmath>
#include <string_view>

namespace {

// The only values OperatingRange accepts; IsAccepted searches this list for them.
constexpr LONG kRanges[] = {QuobelRangeHigh, QuobelRangeLow};

// A simulated_default of -1 on a VARIANT_BOOL row answers VARIANT_TRUE while the cache entry is
// invalid. InputEnabled has no reply_format because its hook reads the reply text itself.
// OperatingRange has no commands at all because the driver keeps it alone.
constexpr CPropertyRow kProperties[] = {
    {.property = QuobelProperty::InputEnabled,
     .key = L"IQuobel.InputEnabled",
     .get_command = L"INP?",
     .put_command = L"INP %{VARIANT_BOOL}s",
     .is_enumeration = true,
     .simulated_default = -1},
    {.property = QuobelProperty::OperatingMode,
     .key = L"IQuobel.OperatingMode",
     .get_command = L"MODE?",
     .reply_format = L"MODE %{QuobelModeEnum}s",
     .put_command = L"MODE %{QuobelModeEnum}s",
     .uses_cache = true,
     .invalidates_levels = true,
     .is_enumeration = true},
    {.property = QuobelProperty::Dropout_Voltage,
     .key = L"IQuobel.Dropout_Voltage",
     .get_command = L"DROP?",
     .reply_format = L"DROP %lg",
     .put_command = L"DROP %0.15lg",
     .ranged = true,
     .maximum = 80},
    {.property = QuobelProperty::SlowStartEnabled,
     .key = L"IQuobel.SlowStartEnabled",
     .get_command = L"SLOW?",
     .reply_format = L"SLOW %{VARIANT_BOOL}s",
     .put_command = L"SLOW %{VARIANT_BOOL}s",
     .is_enumeration = true,
     .simulated_default = -1},
    {.property = QuobelProperty::TransientFrequency,
     .key = L"IQuobel.TransientFrequency",
     .get_command = L"FREQ?",
     .reply_format = L"FREQ %lg",
     .put_command = L"FREQ %0.15lg",
     .uses_cache = true,
     .ranged = true,
     .minimum = 0.01,
     .maximum = 10000,
     .simulated_default = 0.01},
    {.property = QuobelProperty::TransientDutyCycle,
     .key = L"IQuobel.TransientDutyCycle",
     .get_command = L"DUTY?",
     .reply_format = L"DUTY %lg",
     .put_command = L"DUTY %0.15lg",
     .uses_cache = true,
     .ranged = true,
     .minimum = 1,
     .maximum = 99,
     .simulated_default = 1},
    {.property = QuobelProperty::VoltageLimit,
     .key = L"IQuobel.VoltageLimit",
     .get_command = L"VLIM?",
     .reply_format = L"VLIM %lg",
     .put_command = L"VLIM %0.15lg",
     .ranged = true,
     .maximum = 80,
     .simulated_default = 10},
    {.property = QuobelProperty::CurrentLimit,
     .key = L"IQuobel.CurrentLimit",
     .get_command = L"ILIM?",
     .reply_format = L"ILIM %lg",
     .put_command = L"ILIM %0.15lg",
     .ranged = true,
     .maximum = 80,
     .simulated_default = 10},
    {.property = QuobelProperty::ActiveLevelSelect,
     .key = L"IQuobel.ActiveLevelSelect",
     .get_command = L"LVLSEL?",
     .reply_format = L"LVLSEL %{QuobelActiveLevelSelectEnum}s",
     .put_command = L"LVLSEL %{QuobelActiveLevelSelectEnum}s",
     .is_enumeration = true},
    {.property = QuobelProperty::Enable600WMode,
     .key = L"IQuobel.Enable600WMode",
     .get_command = L"600W?",
     .reply_format = L"600W %{VARIANT_BOOL}s",
     .put_command = L"600W %{VARIANT_BOOL}s",
     .is_enumeration = true,
     .simulated_default = -1},
    {.property = QuobelProperty::OperatingRange,
     .key = L"IQuobel.OperatingRange",
     .uses_cache = true,
     .cache_only = true,
     .accepted_values = kRanges,
     .simulates_in_entry = false},
    {.property = QuobelProperty::LevelA,
     .key = L"IQuobel.LevelA",
     .get_command = L"A?",
     .reply_format = L"A %lg",
     .put_command = L"A %0.15lg",
     .uses_cache = true,
     .simulates_in_entry = false},
    {.property = QuobelProperty::LevelB,
     .key = L"IQuobel.LevelB",
     .get_command = L"B?",
     .reply_format = L"B %lg",
     .put_command = L"B %0.15lg",
     .uses_cache = true},
};

// The property names of the list, for the check of the keys below.
constexpr std::wstring_view kNames[] = {
#define QUOBEL_PROPERTY_NAME(Name, Type, Hooks, ...) L## #Name,
    QUOBEL_PROPERTIES(QUOBEL_PROPERTY_NAME)
#undef QUOBEL_PROPERTY_NAME
};

// Every row stands at its property's place and keys its entry by the
// property's display name.
constexpr bool RowsFollowTheList() {
  // Each row is checked twice: its property must equal its index, and its key must be "IQuobel."
  // followed by that index's name in the list.
  for (size_t i = 0; i < std::size(kProperties); ++i) {
    const std::wstring_view key = kProperties[i].key;
    if (static_cast<size_t>(kProperties[i].property) != i) return false;
    // If a key is shorter than the prefix, substr gives a shorter view, so the comparison fails
    // and does not match by accident.
    if (key.substr(0, 8) != L"IQuobel." || key.substr(8) != kNames[i]) return false;
  }
  return true;
}
// Together with the order check below, this keeps the table and the list from drifting apart. An
// added property without a row will not compile.
static_assert(std::size(kProperties) == kPropertyCount, "one row per property of the list");
static_assert(RowsFollowTheList(), "rows in list order, each keyed by its display name");

}  // namespace

// There is no bounds check. The property must be one of the enumerators, which the asserts above
// tie to valid indices.
const CPropertyRow& PropertyRow(QuobelProperty property) { return kProperties[static_cast<size_t>(property)]; }

bool InRange(const CPropertyRow& row, double value) {
  // The isfinite check rejects infinities and NaN outright. Both bounds are inclusive: for
  // TransientFrequency [0.01, 10000], 10000 passes and 0.005 fails.
  return std::isfinite(value) && value >= row.minimum && value <= row.maximum;
}

bool IsAccepted(const CPropertyRow& row, LONG value) {
  // Linear search. With an empty accepted_values, which is the default, every value is refused.
  for (LONG accepted : row.accepted_values) {
    if (accepted == value) return true;
  }
  return false;
}
