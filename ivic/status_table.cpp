#include "ivic/status_table.h"

#include <array>

namespace {

constexpr ViStatus S(uint32_t bits) { return static_cast<ViStatus>(bits); }

constexpr std::array kRows = std::to_array<StatusRow>({
    {1, 0, L"Success."},
    {2, S(0xBFFA0000), L"Failure cannot recover."},
    {3, S(0xBFFA0001), L"Instrument error detected.  Use ErrorQuery() to determine the error(s)."},
    {4, S(0xBFFA0002), L"Cannot open file."},
    {5, S(0xBFFA0003), L"Error reading file."},
    {6, S(0xBFFA0004), L"Error writing file."},
    {7, S(0xBFFA000B), L"The pathname is invalid."},
    // Range checks raise message 8; its status keeps this text although
    // message 45 raises the same status.
    {8, S(0xBFFA4001), L"Invalid value (%1) for method %2, parameter %3."},
    {9, S(0xBFFA0011), L"Does not support this class-compliant feature: method %1"},
    {10, S(0xBFFA0012), L"Does not support this class-compliant feature: property %1."},
    {11, S(0xBFFA0013),
     L"Does not support this class-compliant feature:  (enumeration) value %1 passed as the value for parameter %2 "
     L"in method %3."},
    {12, S(0xBFFA001D), L"A connection to the instrument has not been established."},
    {13, S(0xBFFA0020), L"Unknown channel name."},
    {14, S(0xBFFA0023), L"Too many files are open."},
    {15, S(0xBFFA0044), L"A channel name is required."},
    {16, S(0xBFFA0049), L"The option string is missing an option name."},
    {17, S(0xBFFA004A), L"The option string is missing an option value."},
    {18, S(0xBFFA004B), L"The %1 name in the option string is unknown."},
    {19, S(0xBFFA004C), L"The %1 value in the option string is unknown."},
    {20, S(0xBFFA0056), L"Could not allocate necessary memory."},
    {21, S(0xBFFA0057), L"Operation in progress."},
    {22, S(0xBFFA0058), L"Null pointer passed for method %1, parameter %2."},
    {23, S(0xBFFA0059), L"Unexpected response from instrument."},
    {24, S(0xBFFA005B), L"File not found."},
    {25, S(0xBFFA005C), L"Invalid file format."},
    {26, S(0xBFFA005D), L"The instrument status is not available."},
    {27, S(0xBFFA005E), L"Instrument ID query failed."},
    {28, S(0xBFFA005F), L"Instrument reset failed."},
    {29, S(0xBFFA0060), L"Unknown resource."},
    {30, S(0xBFFA0061), L"The driver is already initialized."},
    {31, S(0xBFFA0062), L"The simulation state cannot be changed."},
    {32, S(0xBFFA0063), L"The number of levels in the selector is not valid for the %1 repeated capability."},
    {33, S(0xBFFA0064), L"The range %1 is not valid for the repeated capability %2."},
    {34, S(0xBFFA0065), L"Unknown name in selector."},
    {35, S(0xBFFA0066), L"The repeated capability selector is badly-formed."},
    {36, S(0xBFFA0067), L"Unknown physical repeated capability selector."},
    {37, S(0x3FFA0065), L"ID Query is not supported by this instrument."},
    {38, S(0x3FFA0066), L"Reset is not supported by this instrument."},
    {39, S(0x3FFA0067), L"Self test is not supported by this instrument."},
    {40, S(0x3FFA0068), L"Error query is not supported by this instrument."},
    {41, S(0x3FFA0069), L"Firmware revision query is not supported by this instrument."},
    {42, S(0xBFFA4214), L"I/O error."},
    {43, S(0xBFFA4215), L"I/O timeout error."},
    {44, S(0xBFFA4216), L"Instrument model does not support this feature."},
    {45, S(0xBFFA4001), L""},
    {0, S(0xBFFA000C), L"Attribute ID not recognized."},
    {0, S(0xBFFA000D), L"Attribute is read-only."},
    {0, S(0xBFFA000E), L"Attribute is write-only."},
    {0, S(0xBFFA0015), L"Wrong attribute accessor invoked for attribute type."},
    {0, S(0xBFFA1190), L"Invalid session handle."},
});

}  // namespace

std::span<const StatusRow> StatusRows() { return kRows; }
