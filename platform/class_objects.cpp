// Class objects: the built-in classes, and in-process servers found through
// HKEY_CLASSES_ROOT "CLSID\{clsid}\InprocServer32" and loaded once per process.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/catch_as_hresult.h"
#include "platform/com_runtime_detail.h"
#include "platform/component_categories.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace {

struct BuiltInClass {
  const CLSID* clsid;
  IClassFactory* (*factory)();
};

constexpr BuiltInClass kBuiltInClasses[] = {
    {&CLSID_StdGlobalInterfaceTable, &detail::GlobalInterfaceTableFactory},
    {&CLSID_StdComponentCategoriesMgr, &detail::CategoryManagerFactory},
};

// Loaded servers stay loaded for the life of the process.
class CServerModules {
 public:
  HRESULT EntryPoint(const std::wstring& path, DllGetClassObjectFn* entry) {
    const std::string file = WideToNarrow(path);
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto found = loaded_.find(file); found != loaded_.end()) {
      *entry = found->second;
      return S_OK;
    }
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return E_MOD_NOT_FOUND;
    auto* symbol = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
    if (!symbol) {
      dlclose(module);
      return CO_E_ERRORINDLL;
    }
    loaded_.emplace(file, symbol);
    *entry = symbol;
    return S_OK;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, DllGetClassObjectFn> loaded_;
};

CServerModules& Servers() {
  static auto* servers = new CServerModules();  // never unloads, so never destroyed
  return *servers;
}

HRESULT RegisteredServer(REFCLSID clsid, std::wstring* path) {
  const std::wstring key = L"CLSID\\" + FormatGuid(clsid) + L"\\InprocServer32";
  const HRESULT hr = RegistryGetString(RegistryHive::ClassesRoot, key, L"", path);
  if (hr == E_REGISTRY_NOT_FOUND || (SUCCEEDED(hr) && path->empty())) return REGDB_E_CLASSNOTREG;
  if (hr == E_OUTOFMEMORY) return hr;
  return FAILED(hr) ? REGDB_E_READREGDB : S_OK;
}

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  for (const BuiltInClass& built_in : kBuiltInClasses) {
    if (*built_in.clsid == clsid) return built_in.factory()->QueryInterface(iid, object);
  }
  std::wstring path;
  RETURN_IF_FAILED(RegisteredServer(clsid, &path));
  DllGetClassObjectFn entry = nullptr;
  RETURN_IF_FAILED(Servers().EntryPoint(path, &entry));
  return entry(clsid, iid, object);
}

}  // namespace

extern "C" {

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* server_info, REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (server_info) return E_INVALIDARG;
  if ((clsctx & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) == 0) return REGDB_E_CLASSNOTREG;
  if (!detail::CallerHasApartment()) return CO_E_NOTINITIALIZED;
  return CatchAsHResult([&] { return GetClassObject(clsid, iid, object); });
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  RETURN_IF_FAILED(CoGetClassObject(clsid, clsctx, nullptr, IidOf<IClassFactory>(),
                                    reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())));
  return factory->CreateInstance(outer, iid, object);
}

}  // extern "C"
