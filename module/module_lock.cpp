#include "module/module_lock.h"

#include "platform/module_lock_count.h"

namespace {

CModuleLockCount g_lock;

}  // namespace

void LockModuleForObject() { g_lock.LockForObject(); }
void UnlockModuleForObject() { g_lock.UnlockForObject(); }
HRESULT LockModuleForServer(bool lock) { return g_lock.LockForServer(lock); }
LONG ModuleLockCount() { return g_lock.Count(); }
