/*
 * Checks the module's self-registration against the registry a client would read. RegisteredValues
 * lists every key and value that registration must write under HKEY_CLASSES_ROOT. The tests cover
 * writing these values, repeating the registration, and removing it. They also cover DllInstall's
 * choice between the per-user and machine hives, a failure that leaves nothing written, the hive
 * lock's time limit, and CoCreateInstance finding the class only while it is registered. Each test
 * runs in ModuleTest's private registry, whose hive files it reads and writes directly.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "module_support.h"
#include "platform/registry.h"
#include "quobel_interfaces.h"

namespace {

const std::wstring kClsid = FormatGuid(CLSID_Quobel);
const std::wstring kLibid = FormatGuid(LIBID_QuobelLib);
const std::wstring kAppid = L"{5C0B7A23-3E4D-4F6A-9B12-6D842E91C357}";

// One expected registry value; line is the source line for SCOPED_TRACE, so a mismatch points at
// its row.
struct ExpectedValue {
  int line;
  std::wstring key;
  std::wstring name;
  std::wstring value;
};

// What clients look up under HKEY_CLASSES_ROOT once the module is registered.
std::vector<ExpectedValue> RegisteredValues() {
  const std::wstring path = ModuleFullPath();
  // The module's folder, which is recorded as the type library's help directory.
  const std::wstring folder = path.substr(0, path.rfind(L'/'));
  const std::wstring clsid_key = L"CLSID\\" + kClsid;
  return {
      {__LINE__, L"Quobel.Quobel.1", L"", L"Quobel Class"},
      {__LINE__, L"Quobel.Quobel.1\\CLSID", L"", kClsid},
      {__LINE__, L"Quobel.Quobel", L"", L"Quobel Class"},
      {__LINE__, L"Quobel.Quobel\\CLSID", L"", kClsid},
      {__LINE__, L"Quobel.Quobel\\CurVer", L"", L"Quobel.Quobel.1"},
      {__LINE__, clsid_key, L"", L"Quobel Class"},
      {__LINE__, clsid_key, L"AppID", kAppid},
      {__LINE__, clsid_key + L"\\ProgID", L"", L"Quobel.Quobel.1"},
      {__LINE__, clsid_key + L"\\VersionIndependentProgID", L"", L"Quobel.Quobel"},
      {__LINE__, clsid_key + L"\\InprocServer32", L"", path},
      {__LINE__, clsid_key + L"\\InprocServer32", L"ThreadingModel", L"Both"},
      {__LINE__, clsid_key + L"\\TypeLib", L"", kLibid},
      {__LINE__, L"AppID\\" + kAppid, L"", L"QuobelLib"},
      {__LINE__, L"AppID\\libvqQuobel.so", L"AppID", kAppid},
      {__LINE__, L"TypeLib\\" + kLibid + L"\\1.0", L"", L"IVI Quobel 1.0 Type Library"},
      {__LINE__, L"TypeLib\\" + kLibid + L"\\1.0\\FLAGS", L"", L"0"},
      {__LINE__, L"TypeLib\\" + kLibid + L"\\1.0\\0\\linux", L"", path},
      {__LINE__, L"TypeLib\\" + kLibid + L"\\1.0\\HELPDIR", L"", folder},
  };
}

using RegistrationTest = ModuleTest;

TEST_F(RegistrationTest, WritesEveryValueClientsLookUp) {
  ASSERT_EQ(Module().register_server(), S_OK);
  for (const ExpectedValue& v : RegisteredValues()) {
    SCOPED_TRACE(v.line);
    EXPECT_EQ(ClassesValue(v.key, v.name), v.value);
  }
  // A machine-wide registration leaves the per-user hive empty.
  EXPECT_EQ(root_.HiveText("user.reg"), "");
}

TEST_F(RegistrationTest, TwiceLeavesTheSameKeysAndUnregistrationKeepsTheSharedOnes) {
  // An unrelated class registered beforehand must survive unregistration, so the shared CLSID key
  // loses only this module's class.
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"SOFTWARE\\Classes\\CLSID\\{OTHER}", L"", L"x"), S_OK);
  ASSERT_EQ(Module().register_server(), S_OK);
  const std::string once = root_.HiveText("machine.reg");
  // Registering again leaves the hive text identical, so a repeat overwrites instead of adding.
  ASSERT_EQ(Module().register_server(), S_OK);
  EXPECT_EQ(root_.HiveText("machine.reg"), once);

  ASSERT_EQ(Module().unregister_server(), S_OK);
  for (const ExpectedValue& v : RegisteredValues()) {
    SCOPED_TRACE(v.line);
    EXPECT_EQ(ClassesValue(v.key, v.name), L"<missing>");
  }
  // The ProgID keys and the type library key are removed, not just emptied of their values.
  for (const wchar_t* gone : {L"Quobel.Quobel.1", L"Quobel.Quobel", L"TypeLib\\{5C0B7A22-3E4D-4F6A-9B12-6D842E91C357}"}) {
    EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, gone), S_FALSE) << gone;
  }
  EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, L"CLSID\\" + kClsid), S_FALSE);
  // The shared parents AppID and CLSID stay; CLSID still holds the unrelated class.
  EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, L"AppID"), S_OK);
  EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, L"CLSID"), S_OK);
  EXPECT_EQ(ClassesValue(L"CLSID\\{OTHER}"), L"x");
}

// Each call decides its own scope: a per-user install changes nothing about a
// later machine-wide registration.
TEST_F(RegistrationTest, DllInstallChoosesTheHivePerCall) {
  struct Case {
    int line;
    const wchar_t* command_line;
    bool user;
  };
  // Only the word user, in any letter case, selects the per-user hive. A longer or shorter word,
  // an empty string or null selects the machine hive.
  const Case cases[] = {
      {__LINE__, L"user", true},  {__LINE__, L"USER", true},     {__LINE__, L"UsEr", true},
      {__LINE__, L"users", false}, {__LINE__, L"", false},       {__LINE__, nullptr, false},
      {__LINE__, L"use", false},
  };
  // The same path under Software\\Classes in either hive; reading each hive directly shows which
  // one received the value.
  const std::wstring server_key = L"Software\\Classes\\CLSID\\" + kClsid + L"\\InprocServer32";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Module().install(1, c.command_line), S_OK);
    std::wstring value;
    EXPECT_EQ(SUCCEEDED(RegistryGetString(RegistryHive::CurrentUser, server_key, L"", &value)), c.user);
    EXPECT_EQ(SUCCEEDED(RegistryGetString(RegistryHive::LocalMachine, server_key, L"", &value)), !c.user);
    // Uninstalling with the same command line removes the class again, so each case starts clean.
    ASSERT_EQ(Module().install(0, c.command_line), S_OK);
    EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, L"CLSID\\" + kClsid), S_FALSE);
  }

  // After a per-user install, register_server still writes the machine hive. Unregistering then
  // removes only the machine copy, and the per-user copy goes on serving the classes view.
  ASSERT_EQ(Module().install(1, L"user"), S_OK);
  ASSERT_EQ(Module().register_server(), S_OK);
  std::wstring value;
  EXPECT_EQ(RegistryGetString(RegistryHive::LocalMachine, server_key, L"", &value), S_OK);
  ASSERT_EQ(Module().unregister_server(), S_OK);
  EXPECT_EQ(RegistryGetString(RegistryHive::CurrentUser, server_key, L"", &value), S_OK);  // untouched
  EXPECT_EQ(ClassesValue(L"CLSID\\" + kClsid + L"\\ProgID"), L"Quobel.Quobel.1");
}

TEST_F(RegistrationTest, AFailedRegistrationReportsAndLeavesNothing) {
  // A hive file that does not parse makes the install fail with E_REGISTRY_CORRUPT, and neither
  // hive file changes.
  root_.WriteHiveText("user.reg", "not a hive");
  EXPECT_EQ(Module().install(1, L"user"), E_REGISTRY_CORRUPT);
  EXPECT_EQ(root_.HiveText("user.reg"), "not a hive");
  EXPECT_EQ(root_.HiveText("machine.reg"), "");
}

// A registration waits for another process's hold of the hive's lock at most
// kRegistryLockWait in all: when it gives up, the undo of the failed change
// gives up at once too. The lock goes free only after the registration has
// answered, or, were the undo to wait again, while it waits: such an undo
// would then remove the earlier registration.
TEST_F(RegistrationTest, TheUndoOfARegistrationThatFoundTheHiveLockedDoesNotWaitAgain) {
  // A first per-user registration, which the failed second one must not undo.
  ASSERT_EQ(Module().install(1, L"user"), S_OK);
  // Another open of the lock file holds it, as another process would.
  const int held = open((root_.Folder() + "/user.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // flock treats this separate open of the file as another holder, so the module's own lock on it
  // blocks.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  // The second install runs on its own thread so that this thread can free the lock while that
  // install is still answering.
  std::future<HRESULT> answer = std::async(std::launch::async, [] { return Module().install(1, L"user"); });
  answer.wait_until(start + kRegistryLockWait * 3 / 2);  // past one wait, well within a second
  // The lock goes free here, after the install has had time to give up.
  EXPECT_EQ(flock(held, LOCK_UN), 0);
  EXPECT_EQ(answer.get(), E_REGISTRY_LOCKED);
  close(held);
  // The first registration is still in place, so the failed install's undo did not remove it.
  EXPECT_EQ(ClassesValue(L"CLSID\\" + kClsid + L"\\InprocServer32"), ModuleFullPath());
}

TEST_F(RegistrationTest, TheClassIsFoundOnlyWhileRegistered) {
  IUnknown* object = nullptr;
  auto create = [&] {
    return CoCreateInstance(CLSID_Quobel, nullptr, CLSCTX_ALL, IidOf<IQuobel>(), reinterpret_cast<void**>(&object));
  };
  // Before install, CoCreateInstance does not know the class.
  EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(Module().install(1, L"user"), S_OK);
  ASSERT_EQ(create(), S_OK);
  object->Release();
  CLSID clsid = GUID_NULL;
  // The version-independent ProgID maps back to the class.
  EXPECT_EQ(CLSIDFromProgID(L"Quobel.Quobel", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Quobel);
  ASSERT_EQ(Module().install(0, L"user"), S_OK);
  EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
}

}  // namespace
