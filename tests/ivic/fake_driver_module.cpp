// A stand-in driver module: its one class answers the driver's class
// identifier with a minimal IIviDriver that does what the control block says.
#include "fake_driver_module.h"

#include <atomic>
#include <new>

#include "platform/com_runtime.h"
#include "quobel_interfaces.h"

// Gives the exported entry points default visibility, so they can be found by name in the built
// module.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Shared by every driver object and by the test, which reads and sets it through
// FakeDriverControlBlock; objects_alive rises in the constructor and falls when the last reference
// is released.
FakeDriverControl g_control;

// Installs a COM error info carrying the description on the calling thread; if creating it or
// querying for IErrorInfo fails, nothing is set.
void LeaveErrorInfo(const wchar_t* description) {
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf()))) return;
  create->SetDescription(description);
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
}

class CFakeDriver final : public IIviDriver {
 public:
  CFakeDriver() { ++g_control.objects_alive; }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // IIviDriver is always answered; IUnknown is answered unless refuse_unknown_query is set, and
    // both hand out the same pointer with one added reference.
    if ((iid == IidOf<IUnknown>() && !g_control.refuse_unknown_query) || iid == IidOf<IIviDriver>()) {
      *object = static_cast<IIviDriver*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // The object deletes itself when the count reaches zero, after lowering objects_alive.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      --g_control.objects_alive;
      delete this;
    }
    return left;
  }
  // Records each argument so the test can check what the caller passed; options_null separates a
  // null BSTR from an empty one.
  HRESULT Initialize(BSTR resource, VARIANT_BOOL id_query, VARIANT_BOOL reset, BSTR options) override {
    ++g_control.initializes;
    g_control.resource = BstrView(resource);
    g_control.options = BstrView(options);
    g_control.options_null = options == nullptr;
    g_control.id_query = id_query;
    g_control.reset = reset;
    // The error info is left whatever initialize_result holds, so a caller may find a description
    // even alongside a success.
    if (g_control.initialize_error) LeaveErrorInfo(g_control.initialize_error);
    return g_control.initialize_result;
  }
  HRESULT Close() override {
    ++g_control.closes;
    return S_OK;
  }
  HRESULT get_DriverOperation(IIviDriverOperation**) override { return E_NOTIMPL; }
  HRESULT get_Identity(IIviDriverIdentity**) override { return E_NOTIMPL; }
  HRESULT get_Utility(IIviDriverUtility**) override { return E_NOTIMPL; }
  HRESULT get_Initialized(VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  // Starts at 1 for the reference that the creator holds.
  std::atomic<ULONG> refs_{1};
};

class CFakeFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != IidOf<IUnknown>() && iid != IidOf<IClassFactory>()) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // The factory is a static object that is never deleted, so its counts are fixed values.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Hands out IUnknown without asking the object, so creation works even
  // while the object refuses that query.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* driver = new (std::nothrow) CFakeDriver();
    if (!driver) return E_OUTOFMEMORY;
    if (iid == IidOf<IUnknown>()) {
      *object = static_cast<IUnknown*>(driver);
      return S_OK;
    }
    // QueryInterface adds a reference and Release drops the creation one; if the query fails, that
    // Release destroys the object.
    const HRESULT hr = driver->QueryInterface(iid, object);
    driver->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

// Every call returns the same block, so settings made before creation apply to all later objects.
FAKE_EXPORT FakeDriverControl* FakeDriverControlBlock() { return &g_control; }

// Any class identifier other than CLSID_Quobel is refused, and the one static factory serves every
// request.
FAKE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  static CFakeFactory factory;
  *object = nullptr;
  if (clsid != CLSID_Quobel) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}
