// The driver module loaded from its file, with a private registry and the
// calling thread in the multithreaded apartment.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "temp_registry_support.h"
#include "platform/com_runtime.h"

struct ModuleEntryPoints {
  HRESULT (*can_unload_now)();
  HRESULT (*get_class_object)(REFCLSID, REFIID, void**);
  HRESULT (*register_server)();
  HRESULT (*unregister_server)();
  HRESULT (*install)(BOOL, LPCOLESTR);
};

// The module's entry points; the module stays loaded for the process.
const ModuleEntryPoints& Module();
// An exported function of the module, by name; throws when it is missing.
void* ModuleSymbol(const char* name);
template <class Fn>
Fn ModuleFunction(const char* name) {
  return reinterpret_cast<Fn>(ModuleSymbol(name));
}
// The module file's full path, as registration records it.
std::wstring ModuleFullPath();

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The registry's value, or "<missing>".
  static std::wstring ClassesValue(std::wstring_view key, std::wstring_view name = L"");

  ScopedRegistryRoot root_;
};
