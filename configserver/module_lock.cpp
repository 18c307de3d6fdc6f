#include "configserver/module_lock.h"

#include <atomic>

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_server_locks{0};

}  // namespace

void LockModuleForObject() { ++g_objects; }
void UnlockModuleForObject() { --g_objects; }

HRESULT LockModuleForServer(bool lock) {
  if (lock) {
    ++g_server_locks;
    return S_OK;
  }
  LONG held = g_server_locks.load();
  do {
    if (held == 0) return E_UNEXPECTED;
  } while (!g_server_locks.compare_exchange_weak(held, held - 1));
  return S_OK;
}

LONG ModuleLockCount() { return g_objects.load() + g_server_locks.load(); }
