// Class objects: the built-in classes, and in-process servers found through
// HKEY_CLASSES_ROOT "CLSID\{clsid}\InprocServer32" and loaded once per process.
#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/bounded_file.h"
#include "platform/catch_as_hresult.h"
#include "platform/com_runtime_detail.h"
#include "platform/component_categories.h"
#include "platform/error_description.h"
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

// Only a regular file is loaded: the loader would wait for ever on a FIFO and
// make a terminal the controlling terminal of a process that leads its session.
// The file is loaded by its name after the look, not through the descriptor
// the look opened: a module loaded as "/proc/self/fd/N" takes that folder as
// its $ORIGIN, so it would not find the libraries installed beside it, and it
// would find its own file by a name that ends with the descriptor.
// A name without a slash is the loader's to search for in its own folders.
HRESULT CheckServerFile(const std::string& file) {
  if (file.find('/') == std::string::npos) return S_OK;
  const FileLook look = LookAtFile(file, FinalLink::Follow);
  if (look.fd >= 0) close(look.fd);
  if (look.error != 0 || look.kind == FileKind::Regular) return S_OK;  // the loader reports a file it cannot open
  return ReportWithDescription(E_MOD_NOT_FOUND, L"The server module \"" + NarrowToWide(file) +
                                                    L"\" cannot be loaded: it is " +
                                                    NarrowToWide(DescribeFileKind(look.kind)) + L".");
}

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
    RETURN_IF_FAILED(CheckServerFile(file));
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
