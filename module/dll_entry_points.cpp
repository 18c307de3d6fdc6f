#include "module/dll_entry_points.h"

#include "module/module_lock.h"
#include "module/object_map.h"
#include "module/registration.h"

namespace {

bool IsUserCommand(LPCOLESTR command_line) {
  if (!command_line) return false;
  constexpr std::wstring_view kUser = L"user";
  size_t i = 0;
  for (; command_line[i] != L'\0'; ++i) {
    const wchar_t c = command_line[i];
    const wchar_t lower = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 0x20) : c;
    if (i >= kUser.size() || lower != kUser[i]) return false;
  }
  return i == kUser.size();
}

}  // namespace

extern "C" {

HRESULT DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (const ObjectMapEntry& entry : kObjectMap) {
    if (*entry.clsid == clsid) return entry.factory()->QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllRegisterServer() { return RegisterModule(RegistrationScope::Machine); }

HRESULT DllUnregisterServer() { return UnregisterModule(RegistrationScope::Machine); }

HRESULT DllInstall(BOOL install, LPCOLESTR command_line) {
  const RegistrationScope scope = IsUserCommand(command_line) ? RegistrationScope::User : RegistrationScope::Machine;
  if (!install) return UnregisterModule(scope);
  const HRESULT hr = RegisterModule(scope);
  if (FAILED(hr)) UnregisterModule(scope);
  return hr;
}

}  // extern "C"
