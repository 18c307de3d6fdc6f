/*
 * One lock counter per process, initialised on its first call.
 */
#include "configserver/module_lock.h"

CModuleLockCount& ModuleLock() {
  static CModuleLockCount lock;
  return lock;
}
