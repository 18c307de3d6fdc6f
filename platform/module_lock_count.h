// The lock count of one in-process server module: its live objects plus the
// locks its class factories took through LockServer. The module may be
// unloaded only when it is 0. Each module keeps its own instance.
#pragma once

#include <atomic>

#include "platform/com_types.h"

class CModuleLockCount {
 public:
  void LockForObject() { ++objects_; }
  void UnlockForObject() { --objects_; }
  // Adds or removes one class-factory lock; a removal without a lock to
  // remove changes nothing and gives E_UNEXPECTED.
  HRESULT LockForServer(bool lock) {
    if (lock) {
      ++server_locks_;
      return S_OK;
    }
    LONG held = server_locks_.load();
    do {
      if (held == 0) return E_UNEXPECTED;
    } while (!server_locks_.compare_exchange_weak(held, held - 1));
    return S_OK;
  }
  LONG Count() const { return objects_.load() + server_locks_.load(); }

 private:
  std::atomic<LONG> objects_{0};
  std::atomic<LONG> server_locks_{0};
};
