// The COM entry points of the component library: its one class, the store,
// and its registration machine-wide.
#include "configserver/config_store.h"
#include "configserver/module_lock.h"
#include "configserver/registration.h"
#include "platform/catch_as_hresult.h"
#include "platform/static_class_factory.h"

#define VQ_CONFIG_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class CConfigStoreFactory final : public CStaticClassFactory {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return CatchAsHResult([&] { return NewConfigStore()->QueryInterface(iid, object); });
  }
  HRESULT LockServer(BOOL lock) override { return ModuleLock().LockForServer(lock != 0); }
};

}  // namespace

// S_OK when no object of the library lives and its factory is not locked.
VQ_CONFIG_SERVER_EXPORT HRESULT DllCanUnloadNow() { return ModuleLock().Count() == 0 ? S_OK : S_FALSE; }

VQ_CONFIG_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_IviConfigStore) return CLASS_E_CLASSNOTAVAILABLE;
  static CConfigStoreFactory factory;
  return factory.QueryInterface(iid, object);
}

VQ_CONFIG_SERVER_EXPORT HRESULT DllRegisterServer() { return RegisterConfigServer(true); }

VQ_CONFIG_SERVER_EXPORT HRESULT DllUnregisterServer() { return RegisterConfigServer(false); }
