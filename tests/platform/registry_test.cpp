/*
 * Tests the file-backed registry: reading and writing string values by key path, case-insensitive
 * matching of key and value names, all-or-nothing batches through RegistryApply, and the
 * ClassesRoot view that lays user class keys over the machine's. The fixture's ScopedRegistryRoot
 * supplies the folder holding machine.reg, its lock file and the side file machine.reg.new. Tests
 * write raw hive text with WriteHiveText and read it back with HiveText to check the saved format:
 * a "vqregistry 1" header, "K path" key lines and "V name=data" value lines with percent escapes.
 * Calls that could block or end the process run through CallInChild, whose answer carries whether
 * the child replied, its HRESULT and its error description.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/case_fold.h"
#include "platform/error_info.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "child_answer_support.h"
#include "temp_registry_support.h"

namespace {

using Kind = RegistryChange::Kind;

// Any failure yields "<missing>", so an expectation can compare a found value and an absent one
// with a single string.
std::wstring Get(RegistryHive hive, std::wstring_view key, std::wstring_view name) {
  std::wstring value;
  const HRESULT hr = RegistryGetString(hive, key, name, &value);
  return SUCCEEDED(hr) ? value : L"<missing>";
}

// A socket that listens at the path; the name stays after the socket closes.
bool BindSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zeroed, so the copy below needs no terminator of its own, but sun_path must
  // keep one byte spare for it; a path as long as sun_path is refused.
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  return bound;
}

// "a\a\...": `levels` names of `name_chars` characters each.
std::string DeepPath(size_t levels, size_t name_chars) {
  std::string path;
  // DeepPath(3, 2) gives "aa\\aa\\aa", since a separator goes only before each level after the
  // first.
  for (size_t i = 0; i < levels; ++i) path.append(i ? "\\" : "").append(name_chars, 'a');
  return path;
}

// The type of what the path itself names (a link is not followed).
mode_t TypeAt(const std::string& path) {
  struct stat status {};
  // The result is 0 when nothing exists at the path, which later tests compare against to prove a
  // file is absent. S_IFMT keeps only the type bits.
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

class RegistryTest : public ::testing::Test {
 protected:
  ScopedRegistryRoot root_;
};

TEST_F(RegistryTest, ValuesSurviveInTheFileWhateverTheirCharacters) {
  // The string holds '=', '%', CR LF, non-ASCII characters from inside and outside the Basic
  // Multilingual Plane, and a trailing space. The loop below shows that all of these reach the
  // file escaped, as printable ASCII and newlines only.
  const std::wstring odd = L"a=b%c\r\nd\u00E9\u20AC\U0001F600 ";
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"SOFTWARE\\IVI", L"IviStandardRootDir", L"/opt/ivi"), S_OK);
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"Odd\\K=ey%", odd, odd), S_OK);
  // Key and value written in mixed case are found with all-lower-case names.
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"software\\ivi", L"ivistandardrootdir"), L"/opt/ivi");
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"Odd\\K=ey%", odd), odd);
  for (const unsigned char c : root_.HiveText("machine.reg")) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
  }
}

TEST_F(RegistryTest, MissingKeysAndValuesAreNotFound) {
  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, L"A\\B", L"", L"default"), S_OK);
  EXPECT_EQ(Get(RegistryHive::CurrentUser, L"A\\B", L""), L"default");
  std::wstring value = L"untouched";
  EXPECT_EQ(RegistryGetString(RegistryHive::CurrentUser, L"A\\B", L"other", &value), E_REGISTRY_NOT_FOUND);
  EXPECT_EQ(RegistryGetString(RegistryHive::CurrentUser, L"A\\C", L"", &value), E_REGISTRY_NOT_FOUND);
  EXPECT_EQ(RegistryGetString(RegistryHive::LocalMachine, L"A\\B", L"", &value), E_REGISTRY_NOT_FOUND);
  EXPECT_EQ(value, L"untouched");
  // Writing A\\B created A too, and only in the hive written to.
  EXPECT_EQ(RegistryKeyExists(RegistryHive::CurrentUser, L"A"), S_OK);  // created on the way
  EXPECT_EQ(RegistryKeyExists(RegistryHive::LocalMachine, L"A"), S_FALSE);
}

// A name written again in another case is the same value: its data is the
// last one written, its spelling and place the first.
TEST_F(RegistryTest, ValueNamesMatchInAnyCaseAndKeepTheirFirstSpellingAndPlace) {
  // The key holds the same name twice as Zeta and ZETA. The later line's data wins, giving 4.
  root_.WriteHiveText("machine.reg", "vqregistry 1\nK A\nV Zeta=1\nV %C9t%E9=2\nV %D7=times\nV alpha=3\nV ZETA=4\n");
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"a", L"zEtA"), L"4");
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"A", L"\u00E9T\u00C9"), L"2");  // Latin-1 capitals fold
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"A", L"\u00D7"), L"times");
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"A", L"\u00F7"), L"<missing>");  // the signs are not letters
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"A", L"alph"), L"<missing>");
  const RegistryChange changes[] = {
      {Kind::SetString, L"a", L"NEW", L"5"},
      {Kind::SetString, L"a", L"ALPHA", L"6"},
      {Kind::SetString, L"a", L"\u00C9T\u00C9", L"7"},
  };
  ASSERT_EQ(RegistryApply(RegistryHive::LocalMachine, changes), S_OK);
  // The save merges the duplicate into one line, with the first spelling and place and the last
  // data. ALPHA updates alpha in place, and NEW is appended at the end. The save also writes a
  // line for the root key, whose path is empty.
  EXPECT_EQ(root_.HiveText("machine.reg"),
            "vqregistry 1\nK \nK A\nV Zeta=4\nV %C9t%E9=7\nV %D7=times\nV alpha=6\nV NEW=5\n");
}

TEST_F(RegistryTest, MalformedPathsAndClassesRootWritesAreRefused) {
  // A leading separator, a trailing one and an empty component between two separators are each
  // refused, for reads and for writes.
  for (const wchar_t* bad : {L"\\A", L"A\\", L"A\\\\B"}) {
    EXPECT_EQ(RegistrySetString(RegistryHive::LocalMachine, bad, L"", L"x"), E_INVALIDARG) << bad;
    std::wstring value;
    EXPECT_EQ(RegistryGetString(RegistryHive::LocalMachine, bad, L"", &value), E_INVALIDARG) << bad;
  }
  // ClassesRoot is a view to read through; writes must name a hive.
  EXPECT_EQ(RegistrySetString(RegistryHive::ClassesRoot, L"A", L"", L"x"), E_INVALIDARG);
}

TEST_F(RegistryTest, DeletesRemoveTreesAndOnlyLeafKeys) {
  const RegistryChange setup[] = {
      {Kind::SetString, L"Root\\Keep", L"", L"k"},
      {Kind::SetString, L"Root\\Gone\\Deep\\Er", L"v", L"1"},
      {Kind::SetString, L"Root\\GoneSibling", L"v", L"2"},  // shares a prefix with Gone
      {Kind::SetString, L"Root\\Leaf", L"v", L"3"},
  };
  ASSERT_EQ(RegistryApply(RegistryHive::LocalMachine, setup), S_OK);
  // DeleteTree matches the path in any case. Deleting a key that was never there, or a leaf delete
  // that finds subkeys and does nothing, still lets the batch succeed.
  const RegistryChange removal[] = {
      {Kind::DeleteTree, L"ROOT\\GONE", {}, {}},
      {Kind::DeleteLeafKey, L"Root", {}, {}},  // has subkeys: stays
      {Kind::DeleteLeafKey, L"Root\\Leaf", {}, {}},
      {Kind::DeleteTree, L"Root\\NeverThere", {}, {}},
  };
  ASSERT_EQ(RegistryApply(RegistryHive::LocalMachine, removal), S_OK);
  EXPECT_EQ(RegistryKeyExists(RegistryHive::LocalMachine, L"Root\\Gone"), S_FALSE);
  EXPECT_EQ(RegistryKeyExists(RegistryHive::LocalMachine, L"Root\\Gone\\Deep"), S_FALSE);
  EXPECT_EQ(RegistryKeyExists(RegistryHive::LocalMachine, L"Root\\Leaf"), S_FALSE);
  // GoneSibling survives, so a tree delete matches whole path components, not a string prefix.
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"Root\\GoneSibling", L"v"), L"2");
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"Root\\Keep", L""), L"k");
}

// A key of many subkeys and values finds each in any case, also after some
// were removed and made again; it lists its subkeys in case-folded order and
// writes its values in the order they were first set.
TEST_F(RegistryTest, AKeyOfManySubkeysAndValuesFindsEachInAnyCase) {
  constexpr int kMany = 20;
  std::vector<RegistryChange> setup;
  std::string value_lines;
  for (int i = 0; i < kMany; ++i) {
    const std::wstring n = std::to_wstring(i);
    setup.push_back({Kind::SetString, L"Wide\\Sub" + n + L"\\Below", L"", n});
    setup.push_back({Kind::SetString, L"Wide", L"Val" + n, n});
    // This builds the expected value lines of Wide. Val7 keeps its first spelling and place,
    // though the later change spells it VAL7 and sets "seven".
    value_lines += "V Val" + std::to_string(i) + "=" + (i == 7 ? "seven" : std::to_string(i)) + "\n";
  }
  ASSERT_EQ(RegistryApply(RegistryHive::LocalMachine, setup), S_OK);
  // Sub4 and Sub5 are deleted in other cases than they were made in, and Sub4 is made again as
  // sUB4, without its Below subkey.
  const RegistryChange again[] = {
      {Kind::DeleteTree, L"WIDE\\SUB4", {}, {}},
      {Kind::DeleteTree, L"wide\\sub5", {}, {}},
      {Kind::SetString, L"Wide\\sUB4", L"", L"again"},
      {Kind::SetString, L"Wide", L"VAL7", L"seven"},
  };
  ASSERT_EQ(RegistryApply(RegistryHive::LocalMachine, again), S_OK);
  for (int i = 0; i < kMany; ++i) {
    SCOPED_TRACE(i);
    const std::wstring n = std::to_wstring(i);
    EXPECT_EQ(Get(RegistryHive::LocalMachine, L"wide\\SUB" + n + L"\\below", L""), i == 4 || i == 5 ? L"<missing>" : n);
    EXPECT_EQ(Get(RegistryHive::LocalMachine, L"WIDE", L"val" + n), i == 7 ? L"seven" : n);
  }
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"Wide\\Sub4", L""), L"again");
  EXPECT_EQ(RegistryKeyExists(RegistryHive::LocalMachine, L"Wide\\Sub5"), S_FALSE);
  std::vector<std::wstring> names;
  ASSERT_EQ(RegistryListSubkeys(RegistryHive::LocalMachine, L"Wide", &names), S_OK);
  // That is 19: Sub5 is gone for good and Sub4 is back.
  EXPECT_EQ(names.size(), size_t{kMany - 1});
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return FoldCase(a) < FoldCase(b);
  }));
  // The key made again takes its new spelling, since the old key was deleted.
  EXPECT_NE(std::find(names.begin(), names.end(), L"sUB4"), names.end());
  // Wide's values are saved right after its key line, in first-set order, and before the next key
  // line shown, that of Sub0\\Below.
  EXPECT_NE(root_.HiveText("machine.reg").find("K Wide\n" + value_lines + "K Wide\\Sub0\\Below\n"), std::string::npos);
}

TEST_F(RegistryTest, ALeafDeleteKeepsAKeyWithSubkeysWhateverItsSiblingsAreCalled) {
  // Each sibling's name continues the key's with a character that sorts
  // before the path separator, so it comes between the key and its subkeys.
  for (const wchar_t* sibling : {L"Quobel.Quobel.1", L"Quobel.Quobel 2", L"Quobel.Quobel-x", L"Quobel.Quobel["}) {
    // Index 13 is the character just after "Quobel.Quobel" in each sibling name.
    SCOPED_TRACE(testing::Message() << static_cast<char>(sibling[13]));
    // The tree delete of the empty path, the root, first clears whatever the previous round wrote.
    const RegistryChange setup[] = {
        {Kind::DeleteTree, L"", {}, {}},
        {Kind::SetString, L"Quobel.Quobel", L"", L"driver"},
        {Kind::SetString, L"Quobel.Quobel\\CurVer", L"", L"Quobel.Quobel.1"},
        {Kind::SetString, sibling, L"", L"sibling"},
    };
    ASSERT_EQ(RegistryApply(RegistryHive::CurrentUser, setup), S_OK);
    // The leaf delete must see the CurVer subkey even though the sibling's key sorts between the
    // key and it.
    const RegistryChange removal{Kind::DeleteLeafKey, L"Quobel.Quobel", {}, {}};
    ASSERT_EQ(RegistryApply(RegistryHive::CurrentUser, {&removal, 1}), S_OK);
    EXPECT_EQ(Get(RegistryHive::CurrentUser, L"Quobel.Quobel", L""), L"driver");
    EXPECT_EQ(Get(RegistryHive::CurrentUser, L"Quobel.Quobel\\CurVer", L""), L"Quobel.Quobel.1");
    EXPECT_EQ(Get(RegistryHive::CurrentUser, sibling, L""), L"sibling");
  }
}

// The second change has an empty path component. The whole batch is refused, and the valid first
// change is not written either.
TEST_F(RegistryTest, ABatchWithABadChangeWritesNothing) {
  const RegistryChange batch[] = {
      {Kind::SetString, L"Good", L"v", L"1"},
      {Kind::SetString, L"Bad\\\\Path", L"v", L"2"},
  };
  EXPECT_EQ(RegistryApply(RegistryHive::LocalMachine, batch), E_INVALIDARG);
  EXPECT_EQ(RegistryKeyExists(RegistryHive::LocalMachine, L"Good"), S_FALSE);
}

// Class keys go under "SOFTWARE\\Classes" in the machine hive and under "Software\\Classes" in the
// user hive, and ClassesRoot reads both.
TEST_F(RegistryTest, ClassesRootShowsTheUsersKeyOverTheMachines) {
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"SOFTWARE\\Classes\\CLSID\\{X}\\InprocServer32", L"",
                              L"/machine/lib.so"),
            S_OK);
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"SOFTWARE\\Classes\\Only.Machine", L"", L"m"), S_OK);
  EXPECT_EQ(Get(RegistryHive::ClassesRoot, L"CLSID\\{X}\\InprocServer32", L""), L"/machine/lib.so");

  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, L"Software\\Classes\\CLSID\\{X}\\InprocServer32", L"",
                              L"/user/lib.so"),
            S_OK);
  // Once the user hive has the same class key, ClassesRoot shows the user's value, matched in any
  // case, while keys only the machine has stay visible.
  EXPECT_EQ(Get(RegistryHive::ClassesRoot, L"clsid\\{x}\\inprocserver32", L""), L"/user/lib.so");
  EXPECT_EQ(Get(RegistryHive::ClassesRoot, L"Only.Machine", L""), L"m");
  // The hives stay apart.
  EXPECT_EQ(Get(RegistryHive::LocalMachine, L"SOFTWARE\\Classes\\CLSID\\{X}\\InprocServer32", L""),
            L"/machine/lib.so");

  // Removing the user's key uncovers the machine's value again.
  ASSERT_EQ(RegistryDeleteTree(RegistryHive::CurrentUser, L"Software\\Classes\\CLSID\\{X}"), S_OK);
  EXPECT_EQ(Get(RegistryHive::ClassesRoot, L"CLSID\\{X}\\InprocServer32", L""), L"/machine/lib.so");
}

TEST_F(RegistryTest, ACorruptHiveIsReportedAndNeverOverwritten) {
  // These texts have, in turn: no header, a value before any key, a bad percent escape, an empty
  // key component, a value line without '=', an unknown line tag, and a raw byte above ASCII. Each
  // gets the same description.
  for (const char* text : {"garbage\n", "vqregistry 1\nV orphan=1\n", "vqregistry 1\nK A\nV bad%zz=1\n",
                           "vqregistry 1\nK A\\\\B\n", "vqregistry 1\nK A\nV no-separator\n",
                           "vqregistry 1\nK A\nX what\n", "vqregistry 1\nK \xE9\n"}) {
    SCOPED_TRACE(text);
    root_.WriteHiveText("machine.reg", text);
    std::wstring value;
    EXPECT_EQ(RegistryGetString(RegistryHive::LocalMachine, L"A", L"", &value), E_REGISTRY_CORRUPT);
    EXPECT_EQ(TakeErrorDescription(), L"The registry file \"" + NarrowToWide(root_.Folder()) +
                                          L"/machine.reg\" is damaged: it is not a registry hive.");
    // A write on a damaged hive fails before saving, so the damaged text stays byte for byte.
    EXPECT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"A", L"", L"x"), E_REGISTRY_CORRUPT);
    EXPECT_EQ(root_.HiveText("machine.reg"), text);
  }
}

// A hive file is only ever read as a regular file of bounded size: anything
// else is refused at once, with the cause, and left as it is.
TEST_F(RegistryTest, AHiveThatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
  const std::string hive = root_.Folder() + "/machine.reg";
  const std::string elsewhere = root_.Folder() + "/elsewhere.reg";
  root_.WriteHiveText("elsewhere.reg", "vqregistry 1\nK A\nV =1\n");
  struct Row {
    int line;
    std::function<bool()> make;
    std::wstring cause;
  };
  const std::wstring too_large = L"it is larger than " + std::to_wstring(kRegistryMaxHiveBytes) + L" bytes.";
  // Each row puts something at the hive's name: a FIFO, a link to a device, a link to a valid
  // hive, a directory, a socket, or a regular file one byte over the limit. A link is refused even
  // when it points to a good hive.
  const Row rows[] = {
      {__LINE__, [&] { return mkfifo(hive.c_str(), 0600) == 0; }, L"it is not a file."},
      {__LINE__, [&] { return symlink("/dev/zero", hive.c_str()) == 0; }, L"it is a symbolic link."},
      {__LINE__, [&] { return symlink(elsewhere.c_str(), hive.c_str()) == 0; }, L"it is a symbolic link."},
      {__LINE__, [&] { return mkdir(hive.c_str(), 0700) == 0; }, L"it is not a file."},
      {__LINE__, [&] { return BindSocket(hive); }, L"it is not a file."},  // cannot even be opened
      {__LINE__,
       [&] {
         root_.WriteHiveText("machine.reg", "");
         // truncate extends the empty file to one byte past the limit without writing it.
         return truncate(hive.c_str(), kRegistryMaxHiveBytes + 1) == 0;
       },
       too_large},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // remove_all clears whatever the previous row left, including a directory.
    std::filesystem::remove_all(hive);
    ASSERT_TRUE(row.make());
    const mode_t type = TypeAt(hive);
    const std::function<HRESULT()> calls[] = {
        [] {
          std::wstring value;
          return RegistryGetString(RegistryHive::LocalMachine, L"A", L"", &value);
        },
        [] { return RegistrySetString(RegistryHive::LocalMachine, L"A", L"", L"x"); },
    };
    for (const auto& call : calls) {
      // Run in a child, a call that would block, such as opening the FIFO, shows up as no answer
      // instead of hanging the test.
      const ChildAnswer answer = CallInChild(call);
      if (!answer.answered) {
        ADD_FAILURE() << "the call blocked";
        continue;
      }
      EXPECT_EQ(answer.hr, E_REGISTRY_CORRUPT);
      EXPECT_EQ(answer.description,
                L"The registry file \"" + NarrowToWide(hive) + L"\" is damaged: " + row.cause);
    }
    // Neither call replaced what was at the hive's name.
    EXPECT_EQ(TypeAt(hive), type);
  }
  std::filesystem::remove_all(hive);
  // The target of the link row is left as it was.
  EXPECT_EQ(root_.HiveText("elsewhere.reg"), "vqregistry 1\nK A\nV =1\n");
}

// A save writes a new side file whatever was left at its name, so it never
// writes through a link or waits on a pipe.
TEST_F(RegistryTest, ASaveMakesItsSideFileNewWhateverLiesAtItsName) {
  const std::string side = root_.Folder() + "/machine.reg.new";
  const std::string victim = root_.Folder() + "/victim";
  struct Row {
    int line;
    std::function<bool()> make;
  };
  // At the side file's name lie, in turn: a stale regular file, a link to victim, and a FIFO.
  const Row rows[] = {
      {__LINE__, [&] { return (root_.WriteHiveText("machine.reg.new", "left by a crash"), true); }},
      {__LINE__, [&] { return symlink(victim.c_str(), side.c_str()) == 0; }},
      {__LINE__, [&] { return mkfifo(side.c_str(), 0600) == 0; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // Both files are removed, so each save starts with no hive.
    for (const std::string& file : {side, root_.Folder() + "/machine.reg"}) std::filesystem::remove(file);
    root_.WriteHiveText("victim", "untouched");
    ASSERT_TRUE(row.make());
    const ChildAnswer answer = CallInChild(
        [&] { return RegistrySetString(RegistryHive::LocalMachine, L"A", L"", std::to_wstring(row.line)); });
    EXPECT_TRUE(answer.answered) << "the save blocked";
    EXPECT_EQ(answer.hr, S_OK);
    EXPECT_EQ(Get(RegistryHive::LocalMachine, L"A", L""), std::to_wstring(row.line));
    EXPECT_EQ(TypeAt(root_.Folder() + "/machine.reg"), S_IFREG);
    // No side file is left after the save.
    EXPECT_EQ(TypeAt(side), 0u);
    // victim is unchanged, so the save did not write through the link.
    EXPECT_EQ(root_.HiveText("victim"), "untouched");
  }
}

// A save under a file-size limit that its hive would pass fails with that
// reason, whatever the disposition of SIGXFSZ (which a write past the limit
// raises, and which ends the process by default): the process lives, the hive
// stays as it was and no side file is left.
TEST_F(RegistryTest, ASavePastTheFileSizeLimitFailsAndLeavesTheHiveAsItWas) {
  const std::string hive_text = "vqregistry 1\nK Earlier\nV =kept\n";
  // Both dispositions are tried, because by default the signal from a write past the limit would
  // end the child before it could answer.
  for (const auto on_signal : {SIG_DFL, SIG_IGN}) {
    SCOPED_TRACE(on_signal == SIG_DFL ? "SIGXFSZ at its default" : "SIGXFSZ ignored");
    root_.WriteHiveText("machine.reg", hive_text);
    const ChildAnswer answer = CallInChild([&] {
      signal(SIGXFSZ, on_signal);
      // The soft limit of 100 bytes admits the 31-byte hive but not one holding 200 more
      // characters. The hard limit stays unlimited.
      const rlimit limit{100, RLIM_INFINITY};
      // E_UNEXPECTED keeps a failure to set the limit apart from the registry's result.
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return E_UNEXPECTED;
      return RegistrySetString(RegistryHive::LocalMachine, L"Longer", L"", std::wstring(200, L'x'));
    });
    ASSERT_TRUE(answer.answered) << "the process did not live through the save";
    EXPECT_EQ(answer.hr, E_FAIL);
    EXPECT_EQ(answer.description, L"The registry file \"" + NarrowToWide(root_.Folder()) +
                                      L"/machine.reg\" cannot be written: it would pass the file-size limit.");
    EXPECT_EQ(root_.HiveText("machine.reg"), hive_text);
    EXPECT_EQ(TypeAt(root_.Folder() + "/machine.reg.new"), 0u);
  }
}

// A failure that meets the registry's folder or files says which and why;
// another process's hold of the lock holds a change only for a bounded wait.
TEST_F(RegistryTest, EveryFailureNamesTheFolderOrFileItMet) {
  const std::string not_a_folder = root_.Folder() + "/plain";
  std::ofstream(not_a_folder) << "a file";
  const std::string lock_file = root_.Folder() + "/machine.lock";
  struct Row {
    int line;
    std::function<void()> prepare;  // in the child, before the call
    HRESULT hr;
    std::wstring description;  // its start
    // Every row writes, except the last, which reads instead.
    std::function<HRESULT()> call = [] { return RegistrySetString(RegistryHive::LocalMachine, L"A", L"", L"x"); };
  };
  const std::function<HRESULT()> read = [] {
    std::wstring value;
    return RegistryGetString(RegistryHive::LocalMachine, L"A", L"", &value);
  };
  const Row rows[] = {
      {__LINE__,
       [] {
         // With none of the three set, no registry folder can be chosen.
         for (const char* name : {"VQ_REGISTRY_ROOT", "XDG_CONFIG_HOME", "HOME"}) unsetenv(name);
       },
       E_REGISTRY_NO_ROOT, L"HOME is not set, and neither VQ_REGISTRY_ROOT nor XDG_CONFIG_HOME is given."},
      {__LINE__, [&] { setenv("VQ_REGISTRY_ROOT", (not_a_folder + "/root").c_str(), 1); }, E_FAIL,
       L"The registry folder \"" + NarrowToWide(not_a_folder) + L"/root\" cannot be made: "},
      {__LINE__,
       [&] {
         // Another open of the lock file holds it, as another process would.
         const int held = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
         // flock locks belong to the open file description, so this separate open conflicts with
         // the registry's own lock as another process's would. The write must give up with
         // E_REGISTRY_LOCKED rather than wait forever.
         ASSERT_EQ(flock(held, LOCK_EX), 0);
       },
       E_REGISTRY_LOCKED, L"The registry file \"" + NarrowToWide(lock_file) + L"\" stayed locked by another process."},
      // A path through a file: the reason, not damage.
      {__LINE__, [&] { setenv("VQ_REGISTRY_ROOT", not_a_folder.c_str(), 1); }, E_FAIL,
       L"The registry file \"" + NarrowToWide(not_a_folder) + L"/machine.reg\" cannot be read: Not a directory.", read},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const ChildAnswer answer = CallInChild([&] {
      row.prepare();
      return row.call();
    });
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.hr, row.hr);
    // Only the prefix is compared, because some descriptions end with system error text.
    EXPECT_EQ(answer.description.substr(0, row.description.size()), row.description) << answer.description;
  }
  // Every row failed or wrote elsewhere, so the fixture's hive still reads back empty.
  EXPECT_EQ(root_.HiveText("machine.reg"), "");
}

// A key path within the bounds loads whatever its depth; one past them makes
// the hive damaged, and the description names the bound.
TEST_F(RegistryTest, AHiveWithAKeyPastTheBoundsIsRefusedNamingTheBound) {
  struct Row {
    int line;
    std::string path;
    std::wstring cause;  // none when the hive loads
  };
  const Row rows[] = {
      {__LINE__, DeepPath(kRegistryMaxKeyDepth, kRegistryMaxKeyNameChars), L""},
      {__LINE__, DeepPath(kRegistryMaxKeyDepth + 1, 1), L"a key path has more than 512 levels."},
      {__LINE__, DeepPath(3, kRegistryMaxKeyNameChars + 1), L"a key name is longer than 255 characters."},
      {__LINE__, std::string(kRegistryMaxKeyNameChars, 'b') + "%41", L"a key name is longer than 255 characters."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string text = "vqregistry 1\nK " + row.path + "\nV v=1\n";
    root_.WriteHiveText("machine.reg", text);
    std::wstring value;
    // A hive that loads is read at its deep key. For the refused ones, reading A is enough to
    // trigger the load.
    const std::wstring key = row.cause.empty() ? NarrowToWide(row.path) : L"A";
    const HRESULT hr = RegistryGetString(RegistryHive::LocalMachine, key, L"v", &value);
    if (row.cause.empty()) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(value, L"1");
      continue;
    }
    EXPECT_EQ(hr, E_REGISTRY_CORRUPT);
    EXPECT_EQ(TakeErrorDescription(), L"The registry file \"" + NarrowToWide(root_.Folder()) +
                                          L"/machine.reg\" is damaged: " + row.cause);
    // Writes are refused too, and the file stays as written.
    EXPECT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"A", L"", L"x"), E_REGISTRY_CORRUPT);
    EXPECT_EQ(root_.HiveText("machine.reg"), text);
  }
}

// A change whose saved file the reader would refuse fails, naming the bound,
// and leaves the file as it was; a hive the reader takes, however deep its
// keys, takes a change within the bounds and reads back.
TEST_F(RegistryTest, AChangeIsSavedOnlyWhenTheReaderTakesTheResult) {
  const std::string deepest = DeepPath(kRegistryMaxKeyDepth, kRegistryMaxKeyNameChars);
  const std::string text = "vqregistry 1\nK " + deepest + "\nV v=1\n";
  const std::wstring refused = L"The registry file \"" + NarrowToWide(root_.Folder()) + L"/machine.reg\" cannot take the change: ";
  struct Row {
    int line;
    RegistryChange change;
    HRESULT hr;
    std::wstring cause;
  };
  // A path or name past the bounds is refused as bad input. A value of kRegistryMaxHiveBytes
  // characters alone makes the saved file too large, giving E_REGISTRY_FULL. Adding a value at the
  // deepest allowed key succeeds.
  const Row rows[] = {
      {__LINE__, {Kind::SetString, NarrowToWide(DeepPath(kRegistryMaxKeyDepth + 1, 1)), L"", L"x"}, E_INVALIDARG,
       L"a key path has more than 512 levels."},
      {__LINE__, {Kind::SetString, NarrowToWide(DeepPath(2, kRegistryMaxKeyNameChars + 1)), L"", L"x"}, E_INVALIDARG,
       L"a key name is longer than 255 characters."},
      {__LINE__, {Kind::SetString, L"A", L"", std::wstring(kRegistryMaxHiveBytes, L'x')}, E_REGISTRY_FULL,
       L"it would be larger than 4194304 bytes."},
      {__LINE__, {Kind::SetString, NarrowToWide(deepest), L"w", L"2"}, S_OK, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    root_.WriteHiveText("machine.reg", text);
    EXPECT_EQ(RegistryApply(RegistryHive::LocalMachine, {&row.change, 1}), row.hr);
    if (FAILED(row.hr)) {
      EXPECT_EQ(TakeErrorDescription(), refused + row.cause);
      EXPECT_EQ(root_.HiveText("machine.reg"), text);
    }
    // Whether the row failed or not, the existing value still reads back.
    EXPECT_EQ(Get(RegistryHive::LocalMachine, NarrowToWide(deepest), L"v"), L"1");
  }
  // Only the last row saved w.
  EXPECT_EQ(Get(RegistryHive::LocalMachine, NarrowToWide(deepest), L"w"), L"2");
}

TEST_F(RegistryTest, TheRootFolderComesFromTheEnvironment) {
  std::string folder;
  ASSERT_EQ(RegistryRootFolder(&folder), S_OK);
  // The folder is the fixture's, taken from the environment it sets.
  EXPECT_EQ(folder, root_.Folder());
}

// Each child process adds its own values; a lost update would drop some.
TEST_F(RegistryTest, ConcurrentProcessesLoseNoChange) {
  constexpr int kProcesses = 4;
  constexpr int kValuesEach = 25;
  std::vector<pid_t> children;
  // Four processes each write 25 distinct names into one shared key. Without locking around each
  // load, change and save, one process's save would drop another's values.
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kValuesEach; ++i) {
        const std::wstring name = L"p" + std::to_wstring(p) + L"v" + std::to_wstring(i);
        ok = ok && RegistrySetString(RegistryHive::LocalMachine, L"Shared", name, name) == S_OK;
      }
      // _exit skips the destructors and exit handlers the child inherited from the test process.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // All 100 names must be present, each with its own name as its data.
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::wstring name = L"p" + std::to_wstring(p) + L"v" + std::to_wstring(i);
      EXPECT_EQ(Get(RegistryHive::LocalMachine, L"Shared", name), name);
    }
  }
}

}  // namespace
