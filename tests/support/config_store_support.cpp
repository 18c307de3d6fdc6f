/*
 * Loads the config server library once and resolves its three COM entry points. It provides a
 * sample store text, a helper that writes store files into the scoped folder, and a test fixture.
 * SetUp initializes COM, registers the server and creates a store instance; TearDown releases the
 * store, clears error information and uninitializes COM, in that order. The remaining helpers
 * fetch sessions, modules and structure members, and turn failures into expectations or into error
 * descriptions.
 */
#include "config_store_support.h"

#include <dlfcn.h>

#include <fstream>
#include <stdexcept>

#include "platform/error_info.h"

namespace {

// Throws with the export's name when it is missing, so a failure names the entry point instead of
// giving a null function pointer.
template <class Fn>
Fn Symbol(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) throw std::runtime_error(std::string("missing export ") + name);
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

const ConfigServerEntryPoints& ConfigServer() {
  // The lambda runs once on first use. If it throws, the static stays uninitialized and the next
  // call tries again. The library handle is never closed.
  static const ConfigServerEntryPoints entries = [] {
    // RTLD_NOW resolves every symbol of the library at load time.
    void* library = dlopen(VQ_CONFIG_SERVER_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(dlerror());
    return ConfigServerEntryPoints{
        Symbol<HRESULT (*)()>(library, "DllCanUnloadNow"),
        Symbol<HRESULT (*)()>(library, "DllRegisterServer"),
        Symbol<HRESULT (*)()>(library, "DllUnregisterServer"),
    };
  }();
  return entries;
}

// The session names the module vqQuobel and the asset Load1, and the logical name MyLoad refers to
// LoadSession, so every reference in the store resolves.
const char kSampleStore[] = R"(<IviConfigStore>
  <SoftwareModule Name="vqQuobel">
    <DataComponent Name="Configurable Initial Settings" Type="Structure">
      <DataComponent Name=" Model " Type="String" Value="QuobelP"/>
    </DataComponent>
    <PhysicalName Name="Out1" RCName="Outputs"/>
  </SoftwareModule>
  <HardwareAsset Name="Load1" IOResourceDescriptor="TCPIP0::127.0.0.1::5025::SOCKET"/>
  <DriverSession Name="LoadSession" SoftwareModule="vqQuobel" HardwareAsset="Load1"
      Cache="true" InterchangeCheck="false" QueryInstrStatus="false" RangeCheck="true"
      RecordCoercions="false" Simulate="false" DriverSetup="">
    <DataComponent Name="Configurable Initial Settings" Type="Structure">
      <DataComponent Name="Model" Type="String" Value="QuobelP"/>
    </DataComponent>
    <VirtualName Name="CH" MapTo="OUT"><VirtualRange Min="1" Max="3" StartingPhysicalIndex="5"/></VirtualName>
  </DriverSession>
  <LogicalName Name="MyLoad" Session="LoadSession"/>
</IviConfigStore>
)";

std::string ScopedStoreFolder::Write(const std::string& text, const std::string& file) const {
  const std::string path = Folder() + "/" + file;
  // The temporary stream flushes and closes at the end of the statement, before any caller reads
  // the file.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void ConfigStoreTest::SetUp() {
  // A multithreaded apartment; the CoUninitialize in TearDown balances it.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // The server has to be registered before CoCreateInstance can find CLSID_IviConfigStore.
  ASSERT_EQ(ConfigServer().register_server(), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_INPROC_SERVER, IidOf<IIviConfigStore>(),
                             reinterpret_cast<void**>(store_.ReleaseAndGetAddressOf())),
            S_OK);
}

void ConfigStoreTest::TearDown() {
  // The store is released while COM is still initialized, and leftover error information is
  // cleared so the next test does not see it.
  store_.Reset();
  SetErrorInfo(0, nullptr);
  CoUninitialize();
}

HRESULT ConfigStoreTest::Load(const std::string& text) {
  files_.Write(text);
  BSTR location = nullptr;
  // The location is a BSTR owned by this method and freed once Deserialize has used it.
  const HRESULT hr = store_->get_ProcessDefaultLocation(&location);
  if (FAILED(hr)) return hr;
  const HRESULT loaded = store_->Deserialize(location);
  SysFreeString(location);
  return loaded;
}

void ConfigStoreTest::LoadOk(const std::string& text) { ASSERT_EQ(Load(text), S_OK) << TakeErrorDescription(); }

ComPtr<IIviDriverSession> ConfigStoreTest::Session(const wchar_t* name) {
  ComPtr<IIviDriverSession> session;
  const CBstr text(name);
  EXPECT_EQ(store_->GetDriverSession(text.Get(), session.ReleaseAndGetAddressOf()), S_OK) << TakeErrorDescription();
  return session;
}

ComPtr<IIviSoftwareModule> ConfigStoreTest::Module(const wchar_t* name) {
  ComPtr<IIviSoftwareModuleCollection> modules;
  EXPECT_EQ(store_->get_SoftwareModules(modules.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IIviSoftwareModule> module;
  // A failed collection fetch has already failed an expectation; a null module is returned instead
  // of dereferencing null.
  if (!modules) return module;
  EXPECT_EQ(ItemOf(modules.Get(), name, &module), S_OK) << TakeErrorDescription();
  return module;
}

ComPtr<IIviDataComponentCollection> MembersOf(IIviDataComponentCollection* components, const wchar_t* name) {
  ComPtr<IIviDataComponent> component;
  ComPtr<IIviStructure> structure;
  ComPtr<IIviDataComponentCollection> members;
  EXPECT_EQ(ItemOf(components, name, &component), S_OK);
  // Fails the expectation, and returns null, when the named component is not a structure.
  EXPECT_EQ(component.As(&structure), S_OK);
  if (!structure) return members;
  EXPECT_EQ(structure->get_DataComponents(members.ReleaseAndGetAddressOf()), S_OK);
  return members;
}

std::wstring TakeErrorDescription(IID* iid) {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK) return L"<none>";
  if (iid) info->GetGUID(iid);
  return TextOf(info.Get(), &IErrorInfo::GetDescription);
}
