/*
 * Loads the driver module once per process with dlopen and resolves its exports by name with
 * dlsym. ModuleHandle opens the file on first use and keeps the handle for good. Module caches the
 * five COM entry points in a static table, while ModuleSymbol resolves any other export on each
 * call. ModuleTest puts the test's thread in the multithreaded apartment for the length of each
 * test.
 */
#include "module_support.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace {

template <class Fn>
Fn Symbol(void* module, const char* name) {
  void* symbol = dlsym(module, name);
  // A missing export throws instead of returning null, so no caller ever calls through a null
  // pointer.
  if (!symbol) throw std::runtime_error(std::string("missing export ") + name);
  return reinterpret_cast<Fn>(symbol);
}

void* ModuleHandle() {
  static void* const module = [] {
    // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here rather than at
    // the first call; RTLD_LOCAL keeps the module's symbols out of the global scope.
    void* loaded = dlopen(VQ_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!loaded) throw std::runtime_error(dlerror());
    return loaded;
  }();
  return module;
}

}  // namespace

void* ModuleSymbol(const char* name) { return Symbol<void*>(ModuleHandle(), name); }

const ModuleEntryPoints& Module() {
  static const ModuleEntryPoints entries = [] {
    void* module = ModuleHandle();
    return ModuleEntryPoints{
        Symbol<HRESULT (*)()>(module, "DllCanUnloadNow"),
        Symbol<HRESULT (*)(REFCLSID, REFIID, void**)>(module, "DllGetClassObject"),
        Symbol<HRESULT (*)()>(module, "DllRegisterServer"),
        Symbol<HRESULT (*)()>(module, "DllUnregisterServer"),
        Symbol<HRESULT (*)(BOOL, LPCOLESTR)>(module, "DllInstall"),
    };
  }();
  return entries;
}

std::wstring ModuleFullPath() {
  // realpath returns a malloc'd buffer, freed below. If the file cannot be resolved, the path is
  // empty.
  char* resolved = realpath(VQ_MODULE_FILE, nullptr);
  const std::wstring path = resolved ? NarrowToWide(resolved) : L"";
  std::free(resolved);
  return path;
}

void ModuleTest::SetUp() { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }

void ModuleTest::TearDown() { CoUninitialize(); }

std::wstring ModuleTest::ClassesValue(std::wstring_view key, std::wstring_view name) {
  std::wstring value;
  // Any failed read, of a missing key or a missing value alike, yields the marker text.
  return SUCCEEDED(RegistryGetString(RegistryHive::ClassesRoot, key, name, &value)) ? value : L"<missing>";
}
