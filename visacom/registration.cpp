/*
 * Builds the registry changes that register or remove each component class and applies them to the
 * local machine's hive. AddClass writes the class key with its description, InprocServer32 path,
 * threading model and both ProgIDs, and each ProgID's own key pointing back at the CLSID.
 * RemoveClass deletes the three key trees. ComponentRegistrationChanges only collects changes, so
 * RegisterComponent does no registry work until RegistryApply runs them.
 */
#include "visacom/registration.h"

#include "platform/catch_as_hresult.h"
#include "platform/module_path.h"
#include "visacom/component_classes.h"

namespace visacom {
namespace {

constexpr wchar_t kClasses[] = L"SOFTWARE\\Classes\\";

void AddClass(const ComponentClass& component_class, const std::wstring& module_path,
              std::vector<RegistryChange>* changes) {
  const std::wstring clsid = FormatGuid(*component_class.clsid);
  // The parentheses make the right side a std::wstring first, since adding two wide-character
  // arrays does not compile.
  const std::wstring class_key = kClasses + (L"CLSID\\" + clsid);
  const auto set = [&](std::wstring key, std::wstring_view name, std::wstring_view data) {
    changes->push_back({RegistryChange::Kind::SetString, std::move(key), std::wstring(name), std::wstring(data)});
  };
  set(class_key, L"", component_class.description);
  set(class_key + L"\\InprocServer32", L"", module_path);
  set(class_key + L"\\InprocServer32", L"ThreadingModel", L"Both");
  set(class_key + L"\\ProgID", L"", component_class.prog_id);
  set(class_key + L"\\VersionIndependentProgID", L"", component_class.independent_id);
  // Both the versioned and the version-independent ProgID get a key with the description and a
  // CLSID value naming this class.
  for (const std::wstring_view prog_id : {component_class.prog_id, component_class.independent_id}) {
    set(kClasses + std::wstring(prog_id), L"", component_class.description);
    set(kClasses + std::wstring(prog_id) + L"\\CLSID", L"", clsid);
  }
  set(kClasses + std::wstring(component_class.independent_id) + L"\\CurVer", L"", component_class.prog_id);
}

// Deleting whole trees also removes subkeys such as InprocServer32 and CurVer without naming each
// one.
void RemoveClass(const ComponentClass& component_class, std::vector<RegistryChange>* changes) {
  for (const std::wstring& key : {L"CLSID\\" + FormatGuid(*component_class.clsid),
                                  std::wstring(component_class.prog_id), std::wstring(component_class.independent_id)}) {
    changes->push_back({RegistryChange::Kind::DeleteTree, kClasses + key, {}, {}});
  }
}

}  // namespace

std::vector<RegistryChange> ComponentRegistrationChanges(const std::wstring& module_path, bool install) {
  std::vector<RegistryChange> changes;
  for (const ComponentClass& component_class : ComponentClasses()) {
    if (install) {
      AddClass(component_class, module_path, &changes);
    } else {
      RemoveClass(component_class, &changes);
    }
  }
  return changes;
}

// Exceptions thrown while building or applying the changes come back as an HRESULT, so none leaves
// this noexcept function.
HRESULT RegisterComponent(bool install) noexcept {
  return CatchAsHResult([&] {
    std::wstring path;
    // The address of this function lies in the loaded module, so ModuleFilePath yields the path of
    // the file this code came from.
    RETURN_IF_FAILED(ModuleFilePath(reinterpret_cast<const void*>(&RegisterComponent), &path));
    return RegistryApply(RegistryHive::LocalMachine, ComponentRegistrationChanges(path, install));
  });
}

}  // namespace visacom
