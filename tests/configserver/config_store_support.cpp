/*
 * Shared support for the configuration store tests. The server library is loaded once with dlopen,
 * and its three exports are resolved by name. A ScopedStoreFolder makes a temporary folder, points
 * the store environment variable at its store file, and restores the variable on destruction.
 * ConfigStoreTest initialises COM, registers the server and creates a store object in SetUp. Its
 * Load writes text to the process default location and deserializes it. TakeErrorDescription reads
 * the thread's COM error object, so a failure can be checked by its text.
 */
#include "config_store_support.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/error_info.h"

namespace {

template <class Fn>
Fn Symbol(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  // A missing export throws with its name instead of returning a null function pointer that would
  // crash on the first call.
  if (!symbol) throw std::runtime_error(std::string("missing export ") + name);
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

const ConfigServerEntryPoints& ConfigServer() {
  // The static is initialised on the first call only, and C++ makes that initialisation
  // thread-safe. If it throws, the next call tries again. The handle is never closed, so the
  // function pointers stay valid for the whole process.
  static const ConfigServerEntryPoints entries = [] {
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here. RTLD_LOCAL
    // keeps the library's symbols out of global lookup.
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

ScopedStoreFolder::ScopedStoreFolder() {
  // mkdtemp rewrites the trailing six X characters in place, so after it succeeds pattern holds
  // the name of the created folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "vqstore-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // An existing value is saved so that the destructor can restore it rather than unset it.
  if (const char* old = std::getenv(kIviConfigStoreVariable)) previous_ = old;
  setenv(kIviConfigStoreVariable, StorePath().c_str(), 1);
}

ScopedStoreFolder::~ScopedStoreFolder() {
  if (previous_) {
    setenv(kIviConfigStoreVariable, previous_->c_str(), 1);
  } else {
    unsetenv(kIviConfigStoreVariable);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ScopedStoreFolder::Write(const std::string& text, const std::string& file) const {
  const std::string path = folder_ + "/" + file;
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete when the path is returned. Binary mode writes the bytes as given, including the NUL
  // bytes of UTF-16 text. A failed write is not reported.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void ConfigStoreTest::SetUp() {
  // Each SetUp is paired with the CoUninitialize in TearDown.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // Registration must come before creation, because an unregistered class makes CoCreateInstance
  // fail with REGDB_E_CLASSNOTREG.
  ASSERT_EQ(ConfigServer().register_server(), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_INPROC_SERVER, IidOf<IIviConfigStore>(),
                             reinterpret_cast<void**>(store_.ReleaseAndGetAddressOf())),
            S_OK);
}

void ConfigStoreTest::TearDown() {
  // The store is released and any error object left by a failing call is cleared before COM is
  // shut down, so neither carries over into the next test.
  store_.Reset();
  SetErrorInfo(0, nullptr);
  CoUninitialize();
}

HRESULT ConfigStoreTest::Load(const std::string& text) {
  files_.Write(text);
  BSTR location = nullptr;
  const HRESULT hr = store_->get_ProcessDefaultLocation(&location);
  if (FAILED(hr)) return hr;
  const HRESULT loaded = store_->Deserialize(location);
  // The location string is freed whether or not Deserialize succeeded.
  SysFreeString(location);
  return loaded;
}

void ConfigStoreTest::LoadOk(const std::string& text) { ASSERT_EQ(Load(text), S_OK) << TakeErrorDescription(); }

ComPtr<IIviDriverSession> ConfigStoreTest::Session(const wchar_t* name) {
  ComPtr<IIviDriverSession> session;
  const CBstr text(name);
  // On failure this records a non-fatal failure and returns an empty pointer, so callers can test
  // the result with EXPECT_TRUE or EXPECT_FALSE.
  EXPECT_EQ(store_->GetDriverSession(text.Get(), session.ReleaseAndGetAddressOf()), S_OK) << TakeErrorDescription();
  return session;
}

std::wstring TakeErrorDescription(IID* iid) {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo returns S_FALSE when no error object is set. Taking the object also clears it
  // from the thread, so each description can be read only once.
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK) return L"<none>";
  if (iid) info->GetGUID(iid);
  return TextOf(info.Get(), &IErrorInfo::GetDescription);
}
