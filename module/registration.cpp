/*
 * Builds and applies the registry changes that register or unregister the module.
 * RegistrationChanges expands each script's keys and values through CScriptContext, which fills
 * %NAME% placeholders with the GUIDs and with the module's path, file name and directory, and
 * prefixes each key with the scope's Classes key. Apply then hands the whole list to RegistryApply
 * against the scope's hive.
 */
#include "module/registration.h"

#include "module/object_map.h"
#include "platform/catch_as_hresult.h"
#include "platform/module_path.h"

namespace {

struct Substitution {
  std::wstring_view placeholder;
  std::wstring value;
};

class CScriptContext {
 public:
  CScriptContext(const std::wstring& module_path, RegistrationScope scope)
      : classes_key_(scope == RegistrationScope::User ? L"Software\\Classes\\" : L"SOFTWARE\\Classes\\") {
    // Only '/' separates directories: for "/opt/q/lib.so", MODULEFILE is "lib.so" and MODULEDIR is
    // "/opt/q". A path with no slash gives the whole path as the file and an empty directory.
    const size_t slash = module_path.find_last_of(L'/');
    const size_t file_start = slash == std::wstring::npos ? 0 : slash + 1;
    substitutions_ = {
        {L"APPID", FormatGuid(APPID_QuobelLib)},
        {L"CLSID", FormatGuid(CLSID_Quobel)},
        {L"LIBID", FormatGuid(LIBID_QuobelLib)},
        {L"MODULE", module_path},
        {L"MODULEFILE", module_path.substr(file_start)},
        {L"MODULEDIR", module_path.substr(0, slash == std::wstring::npos ? 0 : slash)},
    };
  }

  // Replaces every %NAME% of the table; other text stays as written.
  std::wstring Expand(std::wstring_view text) const {
    std::wstring out;
    while (!text.empty()) {
      // Tracing "a%CLSID%b%X": the first pass appends "a" and the CLSID's text, and the second
      // pass finds no closing '%' and stops, so "b%X" is appended unchanged. An unknown name such
      // as "%X%", or "%%", is copied back with its percent signs.
      const size_t open = text.find(L'%');
      const size_t close = open == std::wstring_view::npos ? open : text.find(L'%', open + 1);
      if (close == std::wstring_view::npos) break;
      out.append(text.substr(0, open));
      const std::wstring_view name = text.substr(open + 1, close - open - 1);
      const Substitution* found = Find(name);
      out.append(found ? std::wstring_view(found->value) : text.substr(open, close - open + 1));
      text.remove_prefix(close + 1);
    }
    out.append(text);
    return out;
  }

  std::wstring Key(std::wstring_view key) const { return classes_key_ + Expand(key); }

 private:
  // A linear search, since the table has six entries.
  const Substitution* Find(std::wstring_view name) const {
    for (const Substitution& s : substitutions_) {
      if (s.placeholder == name) return &s;
    }
    return nullptr;
  }

  std::wstring classes_key_;
  std::vector<Substitution> substitutions_;
};

void AddSets(const CScriptContext& context, const RegistryScript& script, std::vector<RegistryChange>* changes) {
  for (const RegistryScriptRow& row : script.rows) {
    changes->push_back(
        {RegistryChange::Kind::SetString, context.Key(row.key), std::wstring(row.name), context.Expand(row.data)});
  }
}

void AddRemovals(const CScriptContext& context, const RegistryScript& script, std::vector<RegistryChange>* changes) {
  for (const std::wstring_view key : script.removed_trees) {
    // Trees come before the leaf keys, so a key that held only a removed tree is already empty
    // when its DeleteLeafKey runs.
    changes->push_back({RegistryChange::Kind::DeleteTree, context.Key(key), {}, {}});
  }
  for (const std::wstring_view key : script.removed_if_empty) {
    changes->push_back({RegistryChange::Kind::DeleteLeafKey, context.Key(key), {}, {}});
  }
}

RegistryHive HiveOf(RegistrationScope scope) {
  return scope == RegistrationScope::User ? RegistryHive::CurrentUser : RegistryHive::LocalMachine;
}

// One batch, so the registry holds the module either wholly or not at all.
HRESULT Apply(RegistrationScope scope, bool install, LockDeadline lock_deadline) noexcept {
  return CatchAsHResult([&] {
    std::wstring path;
    // The address of a function in this module, so the path found is this module's own file.
    RETURN_IF_FAILED(ModuleFilePath(reinterpret_cast<const void*>(&RegisterModule), &path));
    return RegistryApply(HiveOf(scope), RegistrationChanges(path, scope, install), lock_deadline);
  });
}

}  // namespace

std::vector<RegistryChange> RegistrationChanges(const std::wstring& module_path, RegistrationScope scope,
                                                bool install) {
  const CScriptContext context(module_path, scope);
  std::vector<RegistryChange> changes;
  if (install) {
    AddSets(context, kModuleScript, &changes);
    for (const ObjectMapEntry& entry : kObjectMap) AddSets(context, *entry.script, &changes);
    AddSets(context, kTypeLibraryScript, &changes);
  } else {
    // Removal runs the scripts in the reverse of the install order: classes, type library, then
    // the module.
    for (const ObjectMapEntry& entry : kObjectMap) AddRemovals(context, *entry.script, &changes);
    AddRemovals(context, kTypeLibraryScript, &changes);
    AddRemovals(context, kModuleScript, &changes);
  }
  return changes;
}

HRESULT RegisterModule(RegistrationScope scope, LockDeadline lock_deadline) {
  return Apply(scope, true, lock_deadline);
}
HRESULT UnregisterModule(RegistrationScope scope, LockDeadline lock_deadline) {
  return Apply(scope, false, lock_deadline);
}
