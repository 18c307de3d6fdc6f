/*
 * Reads a serial resource's stored line settings from the registry and turns each into an
 * attribute setting. For each of the five value names in turn, ReadValue looks in the user's hive
 * and then the machine's, ParseDecimal turns the text into a number, and the attribute table
 * decides whether the serial class accepts it. The first value that cannot be read or accepted
 * ends the whole read.
 */
#include "visacom/serial_settings.h"

#include <string>

#include "platform/registry.h"
#include "visacom/attribute_table.h"
#include "visacom/visa_failure.h"

namespace visacom {
namespace {

struct SettingValue {
  std::wstring_view name;
  LONG attribute;
};
constexpr SettingValue kSettingValues[] = {
    {L"BaudRate", VISA_ATTR_ASRL_BAUD},     {L"DataBits", VISA_ATTR_ASRL_DATA_BITS},
    {L"Parity", VISA_ATTR_ASRL_PARITY},     {L"StopBits", VISA_ATTR_ASRL_STOP_BITS},
    {L"FlowControl", VISA_ATTR_ASRL_FLOW_CNTRL},
};

bool ParseDecimal(std::wstring_view text, ULONG* value) {
  // At most nine digits, so 999999999 is the largest value and the sum never leaves 32 bits; a
  // sign, a space or empty text is refused.
  if (text.empty() || text.size() > 9) return false;
  ULONG v = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + static_cast<ULONG>(c - L'0');
  }
  *value = v;
  return true;
}

// The value from the user's hive, else the machine's; S_FALSE when neither has it.
HRESULT ReadValue(const std::wstring& key, std::wstring_view name, std::wstring* text) {
  for (const RegistryHive hive : {RegistryHive::CurrentUser, RegistryHive::LocalMachine}) {
    const HRESULT hr = RegistryGetString(hive, key, name, text);
    // Only a missing value or root moves on to the machine's hive; any other failure in the user's
    // hive is returned as it is.
    if (hr != E_REGISTRY_NOT_FOUND && hr != E_REGISTRY_NO_ROOT) return hr;
  }
  return S_FALSE;
}

}  // namespace

HRESULT ReadSerialSettings(std::wstring_view resource, std::vector<AttributeSetting>* settings) {
  const std::wstring key = kSerialSettingsKey + std::wstring(resource);
  for (const SettingValue& setting : kSettingValues) {
    std::wstring text;
    const HRESULT hr = ReadValue(key, setting.name, &text);
    if (hr == S_FALSE) continue;
    const std::wstring where = L"The registry value \"" + std::wstring(setting.name) + L"\" of " + key;
    if (FAILED(hr)) return Fail(VISA_E_INVALID_SETUP, where + L" cannot be read.");
    const AttributeRow* row = nullptr;
    ULONG value = 0;
    if (!ParseDecimal(text, &value) || FAILED(FindAttribute(setting.attribute, kSerialClass, &row)) ||
        !AcceptsValue(*row, value)) {
      return Fail(VISA_E_INVALID_SETUP, where + L" is not a valid setting: \"" + text + L"\".");
    }
    settings->push_back({setting.attribute, value});
  }
  return S_OK;
}

}  // namespace visacom
