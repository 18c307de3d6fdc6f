// The component's lock count: its live objects. The library may be unloaded
// only when it is 0.
#pragma once

#include "platform/com_types.h"

namespace visacom {

void LockComponent();
void UnlockComponent();
// Adds or removes a lock of a class factory's LockServer; removing a lock
// that was never taken changes nothing and gives E_UNEXPECTED.
HRESULT LockComponentServer(bool lock);
// Live objects plus server locks.
LONG ComponentLockCount();

// Keeps the component locked for the life of the object that holds it.
class CComponentReference {
 public:
  CComponentReference() { LockComponent(); }
  ~CComponentReference() { UnlockComponent(); }
  CComponentReference(const CComponentReference&) = delete;
  CComponentReference& operator=(const CComponentReference&) = delete;
};

}  // namespace visacom
