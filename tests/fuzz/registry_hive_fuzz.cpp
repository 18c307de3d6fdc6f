// The registry's hive files as the registry reads them, in a private registry
// root. The input's bytes are the user's hive file and the machine's; a script
// of lookups, enumerations and writes then runs through the registry's
// functions, against a model: each hive parsed straight from the same bytes,
// with the same writes applied.
//
// What must hold:
// - A file that does not parse answers every lookup and write of its hive with
//   "corrupt" and is never overwritten.
// - Every lookup, enumeration and write answers as the model does.
// - The saved file is the model's text form, and that text reads back as the
//   same text ("what was read and saved reads back the same"); every key it
//   names is reached by enumeration from the root (the keys above a line's key
//   are implied, so it names at most every key).
//
// Input: three parts split by "\xfe\xfe": the user's hive file, the machine's
// hive file (no file when the part is missing), the script. A hive file is
// plain ASCII, so the mark never stands inside a valid one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "platform/registry.h"
#include "platform/registry_hive.h"
#include "temp_registry_support.h"

namespace {

using detail::CRegistryHive;

// Writes cost a file and its flush each; lookups are cheap.
constexpr int kMaxSteps = 32;
constexpr int kMaxWrites = 4;
// Keys of the hives the script names, besides texts of its own.
constexpr size_t kMaxKnownKeys = 64;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "registry hive model broken: %s\n", what);
  std::abort();
}

// One stored hive: its file, and the model of what it holds (none when the
// file does not parse).
struct HiveUnderTest {
  HiveUnderTest(RegistryHive stored, const char* name) : hive(stored), file(name) {}
  RegistryHive hive;
  const char* file;
  bool parsed = false;
  CRegistryHive model;
  std::string text;  // the file as last written
};

void WriteFile(const ScopedRegistryRoot& registry, HiveUnderTest* under_test, const std::string* text) {
  const std::string path = registry.Folder() + "/" + under_test->file;
  std::remove(path.c_str());
  under_test->text = text ? *text : std::string();
  under_test->model = CRegistryHive();
  under_test->parsed = !text || SUCCEEDED(CRegistryHive::Parse(*text, &under_test->model));
  if (text) registry.WriteHiveText(under_test->file, *text);
}

size_t CountKeyLines(const std::string& text) {
  size_t keys = 0;
  for (size_t at = text.find("\nK "); at != std::string::npos; at = text.find("\nK ", at + 1)) {
    if (at + 3 < text.size() && text[at + 3] != '\n') ++keys;  // the root's line names no key
  }
  return keys;
}

// The keys that enumeration from the root reaches, up to `most` of them.
std::vector<std::wstring> KeysFromRoot(const CRegistryHive& hive, size_t most = SIZE_MAX) {
  std::vector<std::wstring> keys;
  std::vector<std::wstring> pending{L""};
  while (!pending.empty() && keys.size() < most) {
    const std::wstring path = std::move(pending.back());
    pending.pop_back();
    for (const std::wstring& name : hive.SubkeyNames(path)) {
      pending.push_back(path.empty() ? name : path + L'\\' + name);
      keys.push_back(pending.back());
    }
  }
  if (keys.size() > most) keys.resize(most);
  return keys;
}

// The text form reads back as itself, and names no key that enumeration from
// the root does not reach.
void CheckTextForm(const CRegistryHive& hive) {
  const std::string text = hive.Serialize();
  CRegistryHive again;
  Check(SUCCEEDED(CRegistryHive::Parse(text, &again)), "the text form does not parse");
  Check(again.Serialize() == text, "the text form does not read back as itself");
  Check(CountKeyLines(text) <= KeysFromRoot(hive).size(), "a key that enumeration from the root does not reach");
}

// ---- Texts and keys from the script. ----

// Up to fifteen characters: each byte one character, except that 0xff takes
// the next four bytes as one character of any code.
std::wstring Text(CByteScript& script) {
  std::wstring text;
  for (int length = script.Byte() % 16; length > 0; --length) {
    const uint8_t byte = script.Byte();
    text.push_back(byte == 0xff ? static_cast<wchar_t>(script.Int32()) : static_cast<wchar_t>(byte));
  }
  return text;
}

// A known key as it was written or in upper case, one with a new component
// below it, or a text of the script (often no valid path).
std::wstring Key(CByteScript& script, const std::vector<std::wstring>& known) {
  const uint8_t choice = script.Byte();
  if (known.empty() || choice % 4 == 3) return Text(script);
  std::wstring key = known[(choice >> 2) % known.size()];
  if (choice % 4 == 1) {
    for (wchar_t& c : key) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 0x20) : c;
  } else if (choice % 4 == 2) {
    key += L'\\' + Text(script);
  }
  return key;
}

// ---- The steps. ----

struct Run {
  explicit Run(const ScopedRegistryRoot& root) : registry(root) {}
  const ScopedRegistryRoot& registry;
  HiveUnderTest hives[2] = {{RegistryHive::CurrentUser, "user.reg"}, {RegistryHive::LocalMachine, "machine.reg"}};
  std::vector<std::wstring> known;
  int writes = 0;
};

// A lookup on a hive that does not parse or with a malformed path fails as
// the registry says; true when the lookup itself must answer.
bool LookupFails(const HiveUnderTest& under_test, const std::wstring& key, HRESULT hr) {
  if (!CRegistryHive::IsValidKeyPath(key)) {
    Check(hr == E_INVALIDARG, "a malformed path is not refused");
    return true;
  }
  if (!under_test.parsed) {
    Check(hr == E_REGISTRY_CORRUPT, "a hive file that does not parse is not reported");
    return true;
  }
  return false;
}

void GetValue(Run& run, HiveUnderTest& under_test, CByteScript& script) {
  const std::wstring key = Key(script, run.known);
  const std::wstring name = Text(script);
  std::wstring value;
  const HRESULT hr = RegistryGetString(under_test.hive, key, name, &value);
  if (LookupFails(under_test, key, hr)) return;
  const std::optional<std::wstring_view> expected = under_test.model.FindValue(key, name);
  Check(expected ? hr == S_OK && value == *expected : hr == E_REGISTRY_NOT_FOUND, "a value differs from the model");
}

void KeyExists(Run& run, HiveUnderTest& under_test, CByteScript& script) {
  const std::wstring key = Key(script, run.known);
  const HRESULT hr = RegistryKeyExists(under_test.hive, key);
  if (LookupFails(under_test, key, hr)) return;
  Check(hr == (under_test.model.HasKey(key) ? S_OK : S_FALSE), "a key's presence differs from the model");
}

void ListSubkeys(Run& run, HiveUnderTest& under_test, CByteScript& script) {
  const std::wstring key = Key(script, run.known);
  std::vector<std::wstring> names;
  const HRESULT hr = RegistryListSubkeys(under_test.hive, key, &names);
  if (LookupFails(under_test, key, hr)) return;
  Check(hr == S_OK && names == under_test.model.SubkeyNames(key), "subkeys differ from the model");
}

// One change through the registry, then the same change to the model: the
// saved file must be the model's text form.
void Write(Run& run, HiveUnderTest& under_test, CByteScript& script, RegistryChange::Kind kind) {
  if (run.writes++ >= kMaxWrites) return;
  RegistryChange change{kind, Key(script, run.known), {}, {}};
  if (kind == RegistryChange::Kind::SetString) {
    change.name = Text(script);
    change.data = Text(script);
  }
  const HRESULT hr = RegistryApply(under_test.hive, {&change, 1});
  if (!under_test.parsed) {
    Check(hr == E_REGISTRY_CORRUPT, "a write over a hive file that does not parse is not refused");
    Check(run.registry.HiveText(under_test.file) == under_test.text, "a hive file that does not parse was changed");
    return;
  }
  if (!CRegistryHive::IsValidKeyPath(change.key)) {
    Check(hr == E_INVALIDARG, "a write with a malformed path is not refused");
    return;
  }
  Check(hr == S_OK, "a write failed");
  switch (kind) {
    case RegistryChange::Kind::SetString:
      under_test.model.SetString(change.key, change.name, change.data);
      if (run.known.size() < kMaxKnownKeys) run.known.push_back(change.key);
      break;
    case RegistryChange::Kind::DeleteTree: under_test.model.DeleteTree(change.key); break;
    case RegistryChange::Kind::DeleteLeafKey: under_test.model.DeleteLeafKey(change.key); break;
  }
  under_test.text = run.registry.HiveText(under_test.file);
  Check(under_test.text == under_test.model.Serialize(), "the saved file is not the model's text form");
  CheckTextForm(under_test.model);
}

// The merged view of both classes keys: no model, only answers of its kind.
void ClassesRootLookup(Run& run, CByteScript& script) {
  const std::wstring key = Key(script, run.known);
  std::wstring value;
  std::vector<std::wstring> names;
  const HRESULT got = RegistryGetString(RegistryHive::ClassesRoot, key, Text(script), &value);
  const HRESULT listed = RegistryListSubkeys(RegistryHive::ClassesRoot, key, &names);
  if (!CRegistryHive::IsValidKeyPath(key)) {
    Check(got == E_INVALIDARG && listed == E_INVALIDARG, "a malformed classes path is not refused");
  } else if (run.hives[0].parsed && run.hives[1].parsed) {
    Check((got == S_OK || got == E_REGISTRY_NOT_FOUND) && listed == S_OK, "a classes lookup failed");
  }
}

void Step(Run& run, CByteScript& script) {
  const uint8_t choice = script.Byte();
  HiveUnderTest& under_test = run.hives[choice >> 7];
  switch ((choice & 0x7f) % 7) {
    case 0: GetValue(run, under_test, script); break;
    case 1: KeyExists(run, under_test, script); break;
    case 2: ListSubkeys(run, under_test, script); break;
    case 3: Write(run, under_test, script, RegistryChange::Kind::SetString); break;
    case 4: Write(run, under_test, script, RegistryChange::Kind::DeleteTree); break;
    case 5: Write(run, under_test, script, RegistryChange::Kind::DeleteLeafKey); break;
    default: ClassesRootLookup(run, script); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScopedRegistryRoot registry;
  std::vector<std::string> parts = SplitAtMarks(data, size, 3);
  Run run(registry);
  WriteFile(registry, &run.hives[0], &parts[0]);
  WriteFile(registry, &run.hives[1], parts.size() > 1 ? &parts[1] : nullptr);
  for (const HiveUnderTest& under_test : run.hives) {
    if (!under_test.parsed) continue;
    CheckTextForm(under_test.model);
    const std::vector<std::wstring> keys = KeysFromRoot(under_test.model, kMaxKnownKeys - run.known.size());
    run.known.insert(run.known.end(), keys.begin(), keys.end());
  }
  const std::string script_text = parts.size() > 2 ? parts[2] : std::string();
  CByteScript script(reinterpret_cast<const uint8_t*>(script_text.data()), script_text.size());
  for (int step = 0; step < kMaxSteps && !script.Done(); ++step) Step(run, script);
  return 0;
}
