// Registration of the module, its class and its type library, machine-wide or
// for the current user. Each call names its own scope.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

enum class RegistrationScope { Machine, User };

HRESULT RegisterModule(RegistrationScope scope);
HRESULT UnregisterModule(RegistrationScope scope);

// The changes that register (install true) or unregister the module found at
// module_path, relative to the hive of the scope.
std::vector<RegistryChange> RegistrationChanges(const std::wstring& module_path, RegistrationScope scope,
                                                bool install);
