// Registration of the component's classes under HKEY_CLASSES_ROOT, as the
// COM runtime finds them: "CLSID\{clsid}" with its InprocServer32 (this
// library's path) and ProgIDs, and each ProgID's "CLSID".
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace visacom {

// The changes to the machine's hive that register (install true) or remove
// the classes for the library at module_path.
std::vector<RegistryChange> ComponentRegistrationChanges(const std::wstring& module_path, bool install);
// Applies them for the file this code was loaded from.
HRESULT RegisterComponent(bool install) noexcept;

}  // namespace visacom
