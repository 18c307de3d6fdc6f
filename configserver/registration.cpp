#include "configserver/registration.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "ivi_config_store.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace {

// The full path of the file this code was loaded from.
HRESULT ModulePath(std::wstring* path) {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return E_FAIL;
  char* resolved = realpath(info.dli_fname, nullptr);
  if (!resolved) return E_FAIL;
  *path = NarrowToWide(resolved);
  std::free(resolved);
  return S_OK;
}

}  // namespace

HRESULT RegisterConfigServer(bool install) noexcept {
  try {
    const std::wstring class_key = L"SOFTWARE\\Classes\\CLSID\\" + FormatGuid(CLSID_IviConfigStore);
    if (!install) return RegistryDeleteTree(RegistryHive::LocalMachine, class_key);
    std::wstring path;
    RETURN_IF_FAILED(ModulePath(&path));
    const std::wstring server_key = class_key + L"\\InprocServer32";
    const std::vector<RegistryChange> changes = {
        {RegistryChange::Kind::SetString, class_key, L"", L"IviConfigStore Class"},
        {RegistryChange::Kind::SetString, server_key, L"", path},
        {RegistryChange::Kind::SetString, server_key, L"ThreadingModel", L"Both"},
    };
    return RegistryApply(RegistryHive::LocalMachine, changes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
