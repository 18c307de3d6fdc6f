/*
 * Builds the class key from the formatted store CLSID. It then either deletes the key or writes
 * three string values in one RegistryApply call, and any exception becomes an HRESULT.
 */
#include "configserver/registration.h"

#include <string>
#include <vector>

#include "ivi_config_store.h"
#include "platform/catch_as_hresult.h"
#include "platform/module_path.h"
#include "platform/registry.h"

HRESULT RegisterConfigServer(bool install) noexcept {
  return CatchAsHResult([&] {
    const std::wstring class_key = L"SOFTWARE\\Classes\\CLSID\\" + FormatGuid(CLSID_IviConfigStore);
    if (!install) return RegistryDeleteTree(RegistryHive::LocalMachine, class_key);
    std::wstring path;
    // The address of this very function picks the module to look up, so the path written is the
    // file this code was loaded from.
    RETURN_IF_FAILED(ModuleFilePath(reinterpret_cast<const void*>(&RegisterConfigServer), &path));
    const std::wstring server_key = class_key + L"\\InprocServer32";
    const std::vector<RegistryChange> changes = {
        {RegistryChange::Kind::SetString, class_key, L"", L"IviConfigStore Class"},
        {RegistryChange::Kind::SetString, server_key, L"", path},
        {RegistryChange::Kind::SetString, server_key, L"ThreadingModel", L"Both"},
    };
    return RegistryApply(RegistryHive::LocalMachine, changes);
  });
}
