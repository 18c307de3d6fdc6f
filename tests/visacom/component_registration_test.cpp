// The component as a client finds it: its library registered in a private
// registry, its classes created through CoCreateInstance, nothing linked in.
#include <dlfcn.h>

#include <stdexcept>

#include "platform/com_runtime.h"
#include "platform/registry.h"
#include "session_support.h"

namespace {

// Tests the component the way a client reaches it. The shared library is loaded at run time with
// dlopen, registered before each test and used only through CoCreateInstance. Component resolves
// the three exported entry points once per process and throws if the library or any export is
// missing. SetUp initializes COM for the thread before calling register_server, and TearDown
// uninitializes it. The registry_ member is constructed before SetUp runs, so registration writes
// into it.
struct ComponentEntryPoints {
  HRESULT (*can_unload_now)();
  HRESULT (*register_server)();
  HRESULT (*unregister_server)();
};

const ComponentEntryPoints& Component() {
  // A static local initialized by a lambda runs once. If it throws, it stays uninitialized and the
  // next call tries again.
  static const ComponentEntryPoints entries = [] {
    // The handle is never closed, so the stored function pointers stay valid for the whole
    // process.
    void* library = dlopen(VQ_VISACOM_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(dlerror());
    const auto symbol = [&](const char* name) {
      void* found = dlsym(library, name);
      if (!found) throw std::runtime_error(std::string("missing export ") + name);
      return found;
    };
    return ComponentEntryPoints{
        reinterpret_cast<HRESULT (*)()>(symbol("DllCanUnloadNow")),
        reinterpret_cast<HRESULT (*)()>(symbol("DllRegisterServer")),
        reinterpret_cast<HRESULT (*)()>(symbol("DllUnregisterServer")),
    };
  }();
  return entries;
}

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(Component().register_server(), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  template <class I>
  static HRESULT Create(REFCLSID clsid, ComPtr<I>* object) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IidOf<I>(),
                            reinterpret_cast<void**>(object->ReleaseAndGetAddressOf()));
  }

  ScopedRegistryRoot registry_;
};

TEST_F(ComponentTest, BothResourceManagersOpenASocket) {
  LoopbackPeer peer;
  // Both manager classes must open the same loopback resource and carry a written line to the
  // peer.
  for (const CLSID* clsid : {&CLSID_VisaResourceManager, &CLSID_VisaGlobalResourceManager}) {
    ComPtr<IResourceManager> manager;
    ASSERT_EQ(Create(*clsid, &manager), S_OK);
    CBstr name(peer.ResourceName());
    ComPtr<IVisaSession> session;
    ASSERT_EQ(manager->Open(name.Get(), VISA_NO_LOCK, 2000, nullptr, session.ReleaseAndGetAddressOf()), S_OK);
    // The peer accepts the connection before the write, so Receive reads from that connection.
    ASSERT_GE(peer.Accept(), 0);
    CBstr text(L"ping\n");
    LONG written = 0;
    ASSERT_EQ(MessageOf(session)->WriteString(text.Get(), &written), S_OK);
    EXPECT_EQ(peer.Receive(5), "ping\n");
  }
  // At this point every manager and session from the loop has been released, so the library
  // reports that it may be unloaded.
  EXPECT_EQ(Component().can_unload_now(), S_OK);
}

TEST_F(ComponentTest, FormattedIoHoldsTheMessageInterface) {
  LoopbackPeer peer;
  ComPtr<IResourceManager> manager;
  ASSERT_EQ(Create(CLSID_VisaResourceManager, &manager), S_OK);
  CBstr name(peer.ResourceName());
  ComPtr<IVisaSession> session;
  ASSERT_EQ(manager->Open(name.Get(), VISA_NO_LOCK, 2000, nullptr, session.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IFormattedIO488> formatted;
  ASSERT_EQ(Create(CLSID_VisaFormattedIO488, &formatted), S_OK);
  // While a manager, a session and the formatted I/O object are alive, unloading is refused with
  // S_FALSE.
  EXPECT_EQ(Component().can_unload_now(), S_FALSE);
  ComPtr<IMessage> message = MessageOf(session);
  ASSERT_EQ(formatted->putref_IO(message.Get()), S_OK);
  ComPtr<IMessage> held;
  ASSERT_EQ(formatted->get_IO(held.ReleaseAndGetAddressOf()), S_OK);
  // get_IO hands back the same interface pointer that putref_IO was given.
  EXPECT_EQ(held.Get(), message.Get());
}

TEST_F(ComponentTest, OpenFailureLeavesItsDescription) {
  ComPtr<IResourceManager> manager;
  ASSERT_EQ(Create(CLSID_VisaResourceManager, &manager), S_OK);
  CBstr name(L"GPIB0::5::INSTR");
  ComPtr<IVisaSession> session;
  EXPECT_EQ(manager->Open(name.Get(), VISA_NO_LOCK, 2000, nullptr, session.ReleaseAndGetAddressOf()),
            VISA_E_RESOURCE_NOT_FOUND);
  // The failed open leaves a readable description with the thread, which the test searches for.
  EXPECT_NE(ThreadErrorDescription().find(L"not supported here"), std::wstring::npos) << ThreadErrorDescription();
}

TEST_F(ComponentTest, ClassesCarryOurProgIdsAndUnregisterCleanly) {
  LPOLESTR prog_id = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_VisaResourceManager, &prog_id), S_OK);
  EXPECT_STREQ(prog_id, L"vqVisaCom.ResourceManager.1");
  CoTaskMemFree(prog_id);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"vqVisaCom.FormattedIO488", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_VisaFormattedIO488);

  // After unregistering, the class key is gone and the version-independent ProgID no longer
  // resolves.
  ASSERT_EQ(Component().unregister_server(), S_OK);
  EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, L"CLSID\\" + FormatGuid(CLSID_VisaResourceManager)), S_FALSE);
  EXPECT_EQ(CLSIDFromProgID(L"vqVisaCom.ResourceManager", &clsid), CO_E_CLASSSTRING);
}

}  // namespace
