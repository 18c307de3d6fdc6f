// The driver's loading of the configuration store during Initialize: the
// store file is the input, read by the store component (registered in a
// private registry and created through the COM runtime, as the driver finds
// it), and the driver looks up the session or logical name the input names
// and reads what the store gives it: references, flags, DRIVERSETUP, virtual
// names and their ranges, physical names and initial settings.
//
// What must hold: Initialize returns, and the object is initialised exactly
// when it succeeds. A success names the input's name as the logical name (a
// session or logical name was found) or leaves the logical name empty and the
// name as the resource descriptor; Close then succeeds.
//
// Input: two parts split by "\xfe\xfe": the name given to Initialize (each
// byte one character), the store file.
//
// Nothing may reach beyond this process's temporary folder: the driver is
// simulated whatever the store says (the option string's Simulate applies
// over the session's), so it opens no connection, and the option string's
// TraceName, which applies over any of the store's, puts a trace file only
// into the temporary folder, which is emptied after every run.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/quobel.h"
#include "fuzz_input.h"
#include "ivi_config_store.h"
#include "platform/com_runtime.h"
#include "platform/error_info.h"
#include "platform/text_encoding.h"
#include "temp_registry_support.h"

namespace {

// The store component registered from its build file, as its set-up would.
bool RegisterStoreComponent() {
  void* module = dlopen(VQ_CONFIG_SERVER_FILE, RTLD_NOW | RTLD_LOCAL);
  auto register_server = module ? reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllRegisterServer")) : nullptr;
  return register_server && SUCCEEDED(register_server());
}

struct Fixtures {
  ScopedRegistryRoot registry;
  // The store file and the trace file live here.
  ScopedFolderVariable folder{"vq-store-loader-fuzz", kIviConfigStoreVariable, "store.xml"};

  std::string StorePath() const { return folder.Folder() + "/store.xml"; }
  void WriteStore(const std::string& text) const { std::ofstream(StorePath(), std::ios::binary) << text; }
  // Everything but the store file, which the next run writes anew.
  void EmptyFolder() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Folder(), ignored)) {
      if (entry.path() != StorePath()) std::filesystem::remove_all(entry.path(), ignored);
    }
  }
};

Fixtures* fixtures = nullptr;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "store loading model broken: %s\n", what);
  std::abort();
}

std::wstring Text(IIviDriverOperation& operation, HRESULT (IIviDriverOperation::*getter)(BSTR*)) {
  CBstr text;
  Check(SUCCEEDED((operation.*getter)(&text)), "a name of an initialised driver cannot be read");
  return text.Str();
}

// What a successful Initialize must have set.
void CheckNames(Quobel& quobel, const std::wstring& name) {
  ComPtr<IIviDriverOperation> operation;
  Check(SUCCEEDED(quobel.QueryInterface(IidOf<IIviDriverOperation>(),
                                        reinterpret_cast<void**>(operation.ReleaseAndGetAddressOf()))),
        "the driver has no operation interface");
  const std::wstring logical_name = Text(*operation.Get(), &IIviDriverOperation::get_LogicalName);
  if (logical_name.empty()) {
    Check(Text(*operation.Get(), &IIviDriverOperation::get_IoResourceDescriptor) == name,
          "a name that is no session is not the resource descriptor");
  } else {
    Check(logical_name == name, "the logical name is not the name given");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fixtures = new Fixtures();
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) || !RegisterStoreComponent()) std::abort();
  std::atexit([] { delete fixtures; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = SplitAtMarks(data, size, 2);
  const std::wstring name = WideText(reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
  fixtures->WriteStore(parts.size() > 1 ? parts[1] : std::string());
  const std::string options = "Simulate=true, DriverSetup=TraceName=" + fixtures->folder.Folder() + "/trace";

  Quobel* raw = nullptr;
  if (FAILED(Quobel::CreateInstance(&raw))) std::abort();
  ComPtr<Quobel> quobel;
  quobel.Attach(raw);
  IIviDriver& driver = *static_cast<IQuobel*>(quobel.Get());
  const CBstr resource(name), option_string(NarrowToWide(options));
  const HRESULT hr = driver.Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, option_string.Get());
  Check(SUCCEEDED(hr) == quobel->IsInitialized(), "initialised other than as Initialize answered");
  if (SUCCEEDED(hr)) {
    CheckNames(*quobel.Get(), name);
    Check(SUCCEEDED(driver.Close()), "Close after a successful Initialize failed");
  }
  quobel.Reset();
  SetErrorInfo(0, nullptr);
  fixtures->EmptyFolder();
  return 0;
}
