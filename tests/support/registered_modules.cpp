#include "registered_modules.h"

#include <dlfcn.h>

#include "temp_registry_support.h"
#include "platform/com_runtime.h"

namespace {

using RegisterServerFn = HRESULT (*)();
using InstallFn = HRESULT (*)(BOOL, LPCOLESTR);

// Loads the module (it stays loaded, as the COM runtime keeps it anyway) and
// registers it: DllInstall for the current user where the module has it,
// else DllRegisterServer.
std::string Register(const char* path) {
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) return std::string("cannot load ") + path + ": " + dlerror();
  HRESULT hr = E_FAIL;
  if (auto install = reinterpret_cast<InstallFn>(dlsym(module, "DllInstall"))) {
    hr = install(1, L"user");
  } else if (auto register_server = reinterpret_cast<RegisterServerFn>(dlsym(module, "DllRegisterServer"))) {
    hr = register_server();
  }
  return SUCCEEDED(hr) ? std::string() : std::string("registration failed: ") + path;
}

}  // namespace

CRegisteredModules::CRegisteredModules(Modules modules) : root_(std::make_unique<ScopedRegistryRoot>()) {
  apartment_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  error_ = Register(VQ_VISACOM_FILE);
  if (error_.empty() && modules == Modules::kVisaComAndDriver) error_ = Register(VQ_DRIVER_MODULE_FILE);
  if (error_.empty() && modules == Modules::kVisaComAndStore) error_ = Register(VQ_CONFIG_SERVER_FILE);
}

CRegisteredModules::~CRegisteredModules() {
  if (apartment_) CoUninitialize();
}
