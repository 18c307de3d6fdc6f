// The VISA-COM component's serial line settings read from the registry, in a
// private registry root. Each setting's value comes from the input, in the
// user's hive, the machine's, both or neither. A read that succeeds must give
// exactly the values in force (the user's over the machine's), each a decimal
// number the attribute accepts; one that fails says "bad setup".
//
// Input: five parts split by "\xfe\xfe", one per value in the order BaudRate,
// DataBits, Parity, StopBits, FlowControl. A part's first byte says where the
// value is kept ('u' the user's hive, 'm' the machine's, 'b' both with the
// machine's reversed; anything else nowhere); the rest is the value, each
// byte one character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/registry.h"
#include "platform/registry_hive.h"
#include "temp_registry_support.h"
#include "visacom/attribute_table.h"
#include "visacom/serial_settings.h"

namespace {

constexpr wchar_t kResource[] = L"ASRL/dev/ttyFUZZ::INSTR";

struct Setting {
  const wchar_t* name;
  LONG attribute;
};
constexpr Setting kSettings[] = {
    {L"BaudRate", VISA_ATTR_ASRL_BAUD},   {L"DataBits", VISA_ATTR_ASRL_DATA_BITS},
    {L"Parity", VISA_ATTR_ASRL_PARITY},   {L"StopBits", VISA_ATTR_ASRL_STOP_BITS},
    {L"FlowControl", VISA_ATTR_ASRL_FLOW_CNTRL},
};

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "serial settings model broken: %s\n", what);
  std::abort();
}

// Writes the hive's file with exactly the given values under the resource's
// key: its text form straight, as the registry would leave it, without the
// registry's flush to disk on every run.
void WriteHive(const ScopedRegistryRoot& registry, const char* file, const std::vector<std::wstring*>& values) {
  const std::wstring key = visacom::kSerialSettingsKey + std::wstring(kResource);
  detail::CRegistryHive hive;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i]) hive.SetString(key, kSettings[i].name, *values[i]);
  }
  registry.WriteHiveText(file, hive.Serialize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScopedRegistryRoot registry;
  std::vector<std::string> parts = SplitAtMarks(data, size, std::size(kSettings));
  parts.resize(std::size(kSettings));
  std::vector<std::wstring> user_text(parts.size()), machine_text(parts.size());
  std::vector<std::wstring*> user(parts.size()), machine(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const char where = parts[i].empty() ? '\0' : parts[i][0];
    const std::string value = parts[i].empty() ? std::string() : parts[i].substr(1);
    user_text[i] = machine_text[i] = std::wstring(value.begin(), value.end());
    if (where == 'b') machine_text[i].assign(value.rbegin(), value.rend());
    if (where == 'u' || where == 'b') user[i] = &user_text[i];
    if (where == 'm' || where == 'b') machine[i] = &machine_text[i];
  }
  WriteHive(registry, "user.reg", user);
  WriteHive(registry, "machine.reg", machine);

  std::vector<visacom::AttributeSetting> settings;
  const HRESULT hr = visacom::ReadSerialSettings(kResource, &settings);
  if (FAILED(hr)) {
    Check(hr == VISA_E_INVALID_SETUP, "a failure other than bad setup");
    return 0;
  }
  Check(hr == S_OK, "a success other than S_OK");
  size_t next = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::wstring* in_force = user[i] ? user[i] : machine[i];
    if (!in_force) continue;
    Check(next < settings.size() && settings[next].attribute == kSettings[i].attribute, "a value in force was left out");
    Check(!in_force->empty() && in_force->size() <= 9, "a setting from a value that is no short decimal number");
    ULONG decimal = 0;
    for (const wchar_t c : *in_force) {
      Check(c >= L'0' && c <= L'9', "a setting from a value that is not decimal");
      decimal = decimal * 10 + static_cast<ULONG>(c - L'0');
    }
    Check(settings[next].value == decimal, "a setting differs from its value");
    const visacom::AttributeRow* row = nullptr;
    Check(SUCCEEDED(visacom::FindAttribute(kSettings[i].attribute, visacom::kSerialClass, &row)) &&
              visacom::AcceptsValue(*row, decimal),
          "a setting the attribute refuses");
    ++next;
  }
  Check(next == settings.size(), "a setting without a value in force");
  return 0;
}
