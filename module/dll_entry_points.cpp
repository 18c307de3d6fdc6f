/*
 * Exports the module's COM entry points. DllGetClassObject finds a class in kObjectMap by CLSID
 * and asks that class's factory for the interface. The registration entries pass a scope and a
 * fresh lock deadline to RegisterModule or UnregisterModule.
 */
#include "module/dll_entry_points.h"

#include "module/module_lock.h"
#include "module/object_map.h"
#include "module/registration.h"
#include "platform/case_fold.h"

namespace {

// A null command line is not "user", so it registers machine-wide.
bool IsUserCommand(LPCOLESTR command_line) { return command_line && EqualsIgnoreCase(command_line, L"user"); }

}  // namespace

extern "C" {

HRESULT DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (const ObjectMapEntry& entry : kObjectMap) {
    if (*entry.clsid == clsid) return entry.factory()->QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllRegisterServer() { return RegisterModule(RegistrationScope::Machine, LockDeadlineFromNow()); }

HRESULT DllUnregisterServer() { return UnregisterModule(RegistrationScope::Machine, LockDeadlineFromNow()); }

HRESULT DllInstall(BOOL install, LPCOLESTR command_line) {
  const RegistrationScope scope = IsUserCommand(command_line) ? RegistrationScope::User : RegistrationScope::Machine;
  // The undo shares the registration's wait for another process's lock, so
  // the call waits at most kRegistryLockWait in all.
  const LockDeadline lock_deadline = LockDeadlineFromNow();
  if (!install) return UnregisterModule(scope, lock_deadline);
  const HRESULT hr = RegisterModule(scope, lock_deadline);
  // The undo's own status is dropped; the caller gets the registration's failure.
  if (FAILED(hr)) UnregisterModule(scope, lock_deadline);
  return hr;
}

}  // extern "C"
