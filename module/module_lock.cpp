/*
 * Keeps the module's one lock count, shared by live objects and server locks, which
 * DllCanUnloadNow tests for zero.
 */
#include "module/module_lock.h"

#include "platform/module_lock_count.h"

namespace {

CModuleLockCount g_lock_count;

}  // namespace

void LockModuleForObject() { g_lock_count.LockForObject(); }
void UnlockModuleForObject() { g_lock_count.UnlockForObject(); }
HRESULT LockModuleForServer(bool lock) { return g_lock_count.LockForServer(lock); }
LONG ModuleLockCount() { return g_lock_count.Count(); }
