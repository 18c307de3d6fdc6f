// The COM entry points the driver module exports.
#pragma once

#include "platform/com_runtime.h"

#define VQ_MODULE_EXPORT __attribute__((visibility("default")))

extern "C" {
// S_OK when no object of the module lives and no class factory is locked, else S_FALSE.
VQ_MODULE_EXPORT HRESULT DllCanUnloadNow();
// The class object of a class of the module; CLASS_E_CLASSNOTAVAILABLE for any other class.
VQ_MODULE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
// Registers the module machine-wide.
VQ_MODULE_EXPORT HRESULT DllRegisterServer();
// Removes the machine-wide registration.
VQ_MODULE_EXPORT HRESULT DllUnregisterServer();
// Registers (install true) or unregisters; the command line "user", in any
// case, does so for the current user, anything else machine-wide. A failed
// registration is undone. Registration and undo together wait at most
// kRegistryLockWait for another process's hold of the hive's lock.
VQ_MODULE_EXPORT HRESULT DllInstall(BOOL install, LPCOLESTR command_line);
}
