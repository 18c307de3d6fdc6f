/*
 * One module-wide count shared by live objects and LockServer calls; DllCanUnloadNow reads it
 * through ComponentLockCount.
 */
#include "visacom/component_lock.h"

#include "platform/module_lock_count.h"

namespace visacom {
namespace {

CModuleLockCount g_lock_count;

}  // namespace

void LockComponent() { g_lock_count.LockForObject(); }
void UnlockComponent() { g_lock_count.UnlockForObject(); }
HRESULT LockComponentServer(bool lock) { return g_lock_count.LockForServer(lock); }
LONG ComponentLockCount() { return g_lock_count.Count(); }

}  // namespace visacom
