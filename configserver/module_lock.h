// The component's lock count: its live objects plus the locks taken through
// its class factory. The library may be unloaded only when it is 0.
#pragma once

#include "platform/com_types.h"

void LockModuleForObject();
void UnlockModuleForObject();
// Adds or removes one class-factory lock; a removal without a lock to remove
// changes nothing and gives E_UNEXPECTED.
HRESULT LockModuleForServer(bool lock);
LONG ModuleLockCount();
