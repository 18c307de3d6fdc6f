// Registration of the module, its class and its type library, machine-wide or
// for the current user. Each call names its own scope.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/registry.h"

enum class RegistrationScope { Machine, User };

// Each waits for another process's hold of the hive's lock until the
// deadline; a task of several calls gives them one.
using LockDeadline = std::chrono::steady_clock::time_point;
inline LockDeadline LockDeadlineFromNow() { return std::chrono::steady_clock::now() + kRegistryLockWait; }
HRESULT RegisterModule(RegistrationScope scope, LockDeadline lock_deadline);
HRESULT UnregisterModule(RegistrationScope scope, LockDeadline lock_deadline);

// The changes that register (install true) or unregister the module found at
// module_path, relative to the hive of the scope.
std::vector<RegistryChange> RegistrationChanges(const std::wstring& module_path, RegistrationScope scope,
                                                bool install);
