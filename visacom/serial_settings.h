// Line settings of a serial resource kept in the registry, per user over per
// machine: key "Software\vqVisaCom\Serial\<resource>" (the resource as
// "ASRL1::INSTR" or "ASRL/dev/ttyUSB0::INSTR"), string values "BaudRate",
// "DataBits", "Parity", "StopBits" and "FlowControl", each the decimal value
// of its VISA attribute. Missing values keep the defaults.
#pragma once

#include <string_view>
#include <vector>

#include "visacom/session.h"

namespace visacom {

inline constexpr wchar_t kSerialSettingsKey[] = L"Software\\vqVisaCom\\Serial\\";

// Appends the stored settings of the resource. VISA_E_INVALID_SETUP, naming
// the value, for one that is no decimal number the attribute accepts.
HRESULT ReadSerialSettings(std::wstring_view resource, std::vector<AttributeSetting>* settings);

}  // namespace visacom
