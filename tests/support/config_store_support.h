// The store component loaded from its file and registered in a private
// registry, a store created through the COM runtime, and store files written
// into a temporary folder named by a temporary VQ_IVI_CONFIG_STORE.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "temp_registry_support.h"
#include "ivi_config_store.h"
#include "platform/com_runtime.h"

struct ConfigServerEntryPoints {
  HRESULT (*can_unload_now)();
  HRESULT (*register_server)();
  HRESULT (*unregister_server)();
};

// The component's entry points; the library stays loaded for the process.
const ConfigServerEntryPoints& ConfigServer();

// A complete store: a module, an asset, a session and a
// logical name.
extern const char kSampleStore[];

// A temporary folder for store files, whose store.xml VQ_IVI_CONFIG_STORE
// names for the life of the object.
class ScopedStoreFolder : public ScopedFolderVariable {
 public:
  ScopedStoreFolder() : ScopedFolderVariable("vqstore", kIviConfigStoreVariable, "store.xml") {}

  // The path VQ_IVI_CONFIG_STORE names.
  std::string StorePath() const { return Folder() + "/store.xml"; }
  // Writes text to the file of that name in the folder and returns its path.
  std::string Write(const std::string& text, const std::string& file = "store.xml") const;
};

class ConfigStoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the store file that VQ_IVI_CONFIG_STORE names and loads the store
  // from the location the store reports for the process.
  HRESULT Load(const std::string& text);
  // Load, asserted to succeed.
  void LoadOk(const std::string& text);
  // The session of that name; null (with a failed expectation) when missing.
  ComPtr<IIviDriverSession> Session(const wchar_t* name);
  // The software module of that name; null (with a failed expectation) when missing.
  ComPtr<IIviSoftwareModule> Module(const wchar_t* name);

  ScopedRegistryRoot registry_;
  ScopedStoreFolder files_;
  ComPtr<IIviConfigStore> store_;
};

// The text a BSTR getter gives, or "<failed 0x...>".
template <class I>
std::wstring TextOf(I* object, HRESULT (I::*getter)(BSTR*)) {
  BSTR text = nullptr;
  const HRESULT hr = (object->*getter)(&text);
  std::wstring result = SUCCEEDED(hr) ? std::wstring(BstrView(text)) : L"<failed " + std::to_wstring(hr) + L">";
  SysFreeString(text);
  return result;
}

// The item of a collection by name or by position (counted from 1).
template <class Item>
HRESULT ItemOf(IIviCollection<Item>* collection, const wchar_t* name, ComPtr<Item>* item) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_BSTR;
  index.bstrVal = SysAllocString(name);
  const HRESULT hr = collection->get_Item(index, item->ReleaseAndGetAddressOf());
  VariantClear(&index);
  return hr;
}
template <class Item>
HRESULT ItemOf(IIviCollection<Item>* collection, LONG position, ComPtr<Item>* item) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = position;
  return collection->get_Item(index, item->ReleaseAndGetAddressOf());
}

// The components of the structure of that name in components; null (with a
// failed expectation) when there is none.
ComPtr<IIviDataComponentCollection> MembersOf(IIviDataComponentCollection* components, const wchar_t* name);

// The description of the thread's error information (which it clears), or
// "<none>"; *iid receives its interface identifier when given.
std::wstring TakeErrorDescription(IID* iid = nullptr);
