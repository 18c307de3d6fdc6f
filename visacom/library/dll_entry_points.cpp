// The four entry points libvqVisaCom.so exports: the COM runtime asks for
// class objects, installers register and unregister the classes.
#include "platform/com_runtime.h"
#include "visacom/component_classes.h"
#include "visacom/component_lock.h"
#include "visacom/registration.h"

#define VQ_VISACOM_EXPORT __attribute__((visibility("default")))

extern "C" {

// S_OK when no object of the component lives and no factory is locked.
VQ_VISACOM_EXPORT HRESULT DllCanUnloadNow() { return visacom::ComponentLockCount() == 0 ? S_OK : S_FALSE; }

VQ_VISACOM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return visacom::GetComponentClassObject(clsid, iid, object);
}

// Registers the classes machine-wide.
VQ_VISACOM_EXPORT HRESULT DllRegisterServer() { return visacom::RegisterComponent(true); }

VQ_VISACOM_EXPORT HRESULT DllUnregisterServer() { return visacom::RegisterComponent(false); }

}  // extern "C"
