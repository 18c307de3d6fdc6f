// The registration tool as an installer runs it: a child process over the
// module files of the build, writing into a private registry root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_run_support.h"
#include "ivi_config_store.h"
#include "platform/guid.h"
#include "platform/registry.h"
#include "quobel_interfaces.h"
#include "temp_registry_support.h"
#include "visa_com.h"

namespace {

using Args = std::vector<std::string>;

constexpr auto kToolLimit = std::chrono::seconds(120);
constexpr wchar_t kClasses[] = L"Software\\Classes\\";

std::string Canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A module file of the build and the classes it registers.
struct ModuleFile {
  std::string path;  // canonical
  std::vector<CLSID> classes;
};

const ModuleFile& Driver() {
  static const ModuleFile file{Canonical(VQ_DRIVER_MODULE_FILE), {CLSID_Quobel}};
  return file;
}
const ModuleFile& VisaCom() {
  static const ModuleFile file{Canonical(VQ_VISACOM_FILE),
                               {CLSID_VisaResourceManager, CLSID_VisaGlobalResourceManager}};
  return file;
}
const ModuleFile& ConfigServer() {
  static const ModuleFile file{Canonical(VQ_CONFIG_SERVER_FILE), {CLSID_IviConfigStore}};
  return file;
}

std::wstring ClassKey(const CLSID& clsid) { return L"CLSID\\" + FormatGuid(clsid); }

// The keys under "Software\Classes" that name the driver's class.
std::vector<std::wstring> DriverKeys() {
  return {ClassKey(CLSID_Quobel), L"Quobel.Quobel", L"Quobel.Quobel.1"};
}

// The module the class's server key names in the hive, or "<missing>".
std::wstring ServerOf(RegistryHive hive, const CLSID& clsid) {
  std::wstring value;
  const std::wstring key = kClasses + ClassKey(clsid) + L"\\InprocServer32";
  return SUCCEEDED(RegistryGetString(hive, key, L"", &value)) ? value : L"<missing>";
}

bool HasClassesKey(RegistryHive hive, const std::wstring& key) {
  return RegistryKeyExists(hive, kClasses + key) == S_OK;
}

std::vector<std::wstring> ClassesSubkeys(RegistryHive hive) {
  std::vector<std::wstring> names;
  EXPECT_EQ(RegistryListSubkeys(hive, L"Software\\Classes", &names), S_OK);
  return names;
}

Args Concat(Args front, const Args& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

const Args& AllModules() {
  static const Args paths = {Driver().path, VisaCom().path, ConfigServer().path};
  return paths;
}

// What the tool prints for the three modules done in the driver's scope.
std::string DoneLines(const char* done, const char* driver_scope) {
  std::string lines;
  for (const auto& [file, scope] : {std::pair{&Driver(), driver_scope}, std::pair{&VisaCom(), "machine-wide"},
                                    std::pair{&ConfigServer(), "machine-wide"}}) {
    lines += std::string(done) + " " + file->path + " " + scope + "\n";
  }
  return lines;
}

// A scope as the command line names it, with the hive the driver goes to.
struct Scope {
  int line;
  Args options;
  RegistryHive driver_hive;
  RegistryHive other_hive;
  const char* printed;
};

const Scope kScopes[] = {
    {__LINE__, {}, RegistryHive::CurrentUser, RegistryHive::LocalMachine, "for the current user"},
    {__LINE__, {"--user"}, RegistryHive::CurrentUser, RegistryHive::LocalMachine, "for the current user"},
    {__LINE__, {"--machine"}, RegistryHive::LocalMachine, RegistryHive::CurrentUser, "machine-wide"},
};

class RegisterToolTest : public ::testing::Test {
 protected:
  // Runs the tool (or `program`) with `args` in `folder` (this process's own
  // when empty).
  static ChildRun Run(const Args& args, const std::string& folder = "", const char* program = VQ_REGISTER_TOOL) {
    ChildRun run = RunChild(Concat({program}, args), folder, kToolLimit);
    EXPECT_EQ(run.failure, "");
    return run;
  }

  // Runs the tool and expects it to succeed quietly.
  static std::string RunDone(const Args& args, const std::string& folder = "") {
    const ChildRun run = Run(args, folder);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
  }

  ScopedRegistryRoot root_;
};

TEST_F(RegisterToolTest, TheDriverGoesToItsScopeAndTheComponentsMachineWide) {
  for (const Scope& scope : kScopes) {
    SCOPED_TRACE(scope.line);
    ScopedRegistryRoot root;
    EXPECT_EQ(RunDone(Concat(scope.options, AllModules())), DoneLines("registered", scope.printed));

    EXPECT_EQ(ServerOf(scope.driver_hive, CLSID_Quobel), Wide(Driver().path));
    for (const std::wstring& key : DriverKeys()) {
      EXPECT_TRUE(HasClassesKey(scope.driver_hive, key)) << key;
      EXPECT_FALSE(HasClassesKey(scope.other_hive, key)) << key;
    }
    for (const ModuleFile* component : {&VisaCom(), &ConfigServer()}) {
      for (const CLSID& clsid : component->classes) {
        EXPECT_EQ(ServerOf(RegistryHive::LocalMachine, clsid), Wide(component->path));
        EXPECT_EQ(ServerOf(RegistryHive::CurrentUser, clsid), L"<missing>");
      }
    }
    if (scope.driver_hive == RegistryHive::LocalMachine) {
      EXPECT_EQ(ClassesSubkeys(RegistryHive::CurrentUser), std::vector<std::wstring>{});
    }
  }
}

TEST_F(RegisterToolTest, RegisteringAgainLeavesBothHivesByteForByte) {
  for (const Scope& scope : kScopes) {
    SCOPED_TRACE(scope.line);
    ScopedRegistryRoot root;
    const Args args = Concat(scope.options, AllModules());
    RunDone(args);
    const std::string machine = root.HiveText("machine.reg");
    const std::string user = root.HiveText("user.reg");
    ASSERT_NE(machine, "");
    RunDone(args);
    EXPECT_EQ(root.HiveText("machine.reg"), machine);
    EXPECT_EQ(root.HiveText("user.reg"), user);
  }
}

TEST_F(RegisterToolTest, UnregisteringInTheSameScopeRemovesTheClassesAndKeepsTheSharedKeys) {
  for (const Scope& scope : kScopes) {
    SCOPED_TRACE(scope.line);
    ScopedRegistryRoot root;
    RunDone(Concat(scope.options, AllModules()));
    EXPECT_EQ(RunDone(Concat(Concat(scope.options, {"--unregister"}), AllModules())),
              DoneLines("unregistered", scope.printed));

    for (const std::wstring& key : DriverKeys()) {
      EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, key), S_FALSE) << key;
    }
    for (const ModuleFile* component : {&VisaCom(), &ConfigServer()}) {
      for (const CLSID& clsid : component->classes) {
        EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, ClassKey(clsid)), S_FALSE);
      }
    }
    EXPECT_TRUE(HasClassesKey(scope.driver_hive, L"AppID"));
    EXPECT_TRUE(HasClassesKey(scope.driver_hive, L"CLSID"));
  }
}

// However the caller names the module, the registry holds the one path that
// names it from anywhere: absolute, without "." or "..", and not a link.
TEST_F(RegisterToolTest, ARelativeOrLinkedPathIsRegisteredAsTheCanonicalPath) {
  const std::filesystem::path module(Driver().path);
  const std::string folder = module.parent_path().string();
  const std::string file = module.filename().string();
  const std::string folder_name = module.parent_path().filename().string();
  const std::string link = root_.Folder() + "/linked.so";
  std::filesystem::create_symlink(module, link);
  std::filesystem::create_symlink(module, root_.Folder() + "/-linked.so");
  struct Case {
    int line;
    std::string working_folder;
    Args args;
  };
  const Case cases[] = {
      {__LINE__, folder, {"./" + file}},
      {__LINE__, folder, {file}},
      {__LINE__, folder, {"../" + folder_name + "/" + file}},
      {__LINE__, module.parent_path().parent_path().string(), {folder_name + "/./" + file}},
      {__LINE__, root_.Folder(), {"linked.so"}},
      {__LINE__, "/", {link.substr(1)}},
      {__LINE__, root_.Folder(), {"--", "-linked.so"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScopedRegistryRoot root;
    EXPECT_EQ(RunDone(c.args, c.working_folder), "registered " + Driver().path + " for the current user\n");
    EXPECT_EQ(ServerOf(RegistryHive::CurrentUser, CLSID_Quobel), Wide(Driver().path));
  }
}

// The environment variables that name the registry folder, unset while it
// lives and restored after.
class ScopedNoRegistryFolder {
 public:
  ScopedNoRegistryFolder() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      const char* value = std::getenv(kNames[i]);
      saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(kNames[i]);
    }
  }
  ~ScopedNoRegistryFolder() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
    }
  }

 private:
  static constexpr const char* kNames[] = {"VQ_REGISTRY_ROOT", "XDG_CONFIG_HOME", "HOME"};
  std::optional<std::string> saved_[std::size(kNames)];
};

// Replaces every "<root>" in text by the registry folder.
std::string WithRoot(std::string text, const std::string& root) {
  for (size_t at = text.find("<root>"); at != std::string::npos; at = text.find("<root>", at + root.size())) {
    text.replace(at, 6, root);
  }
  return text;
}

// A module that cannot be registered fails the run, says on standard error
// which one and why in words (a failure of the registry naming the registry
// file it met), and leaves the registry as it was. A path that names no
// regular file is not loaded, so a FIFO there never holds the run.
TEST_F(RegisterToolTest, AModuleThatCannotRegisterFailsAndWritesNothing) {
  const std::string missing = root_.Folder() + "/missing.so";
  const std::string text_file = root_.Folder() + "/notes.so";
  std::ofstream(text_file) << "not a shared library\n";
  const std::string fifo = root_.Folder() + "/fifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = root_.Folder() + "/folder.so";
  std::filesystem::create_directory(folder);
  const std::string platform = Canonical(VQ_PLATFORM_FILE);
  const std::string earlier_hive = "vqregistry 1\nK \nK Earlier\nV =kept\n";  // as a save writes it
  struct Case {
    int line;
    Args args;
    int exit_status;
    std::string message;    // "<root>" stands for the registry folder
    std::string user_hive;  // its text before the run
    bool no_folder = false;  // run without the variables that name the registry folder
    bool size_limited = false;  // run under a file-size limit of 100 bytes, SIGXFSZ at its default
  };
  const Case cases[] = {
      {__LINE__, {missing}, 1, "cannot find " + missing + ": ", ""},
      {__LINE__, {text_file}, 1, "cannot load " + Canonical(text_file) + ": ", ""},
      {__LINE__, {platform}, 1, platform + " could not be registered: the module has no registration entry point", ""},
      {__LINE__,
       {"--unregister", platform},
       1,
       platform + " could not be unregistered: the module has no registration entry point",
       ""},
      {__LINE__,
       {Driver().path},
       1,
       Driver().path + " could not be registered (0x800703F1): The registry file \"<root>/user.reg\" is damaged: "
                       "it is not a registry hive.\n",
       "not a hive"},
      {__LINE__,
       {VisaCom().path},
       1,
       VisaCom().path + " could not be registered (0x80070003): HOME is not set, and neither VQ_REGISTRY_ROOT "
                        "nor XDG_CONFIG_HOME is given.\n",
       "",
       true},
      {__LINE__, {fifo}, 1, "cannot load " + Canonical(fifo) + ": it is a FIFO\n", ""},
      {__LINE__, {folder}, 1, "cannot load " + Canonical(folder) + ": it is a directory\n", ""},
      {__LINE__, {"/dev/null"}, 1, "cannot load /dev/null: it is a character device\n", ""},
      {__LINE__,
       {Driver().path},
       1,
       Driver().path + " could not be registered (0x80004005): The registry file \"<root>/user.reg\" cannot be "
                       "written: it would pass the file-size limit.\n",
       earlier_hive,
       false,
       true},
      {__LINE__, {"--everyone", Driver().path}, 2, "unknown option --everyone\nusage: vqquobel-register", ""},
      {__LINE__, Concat({"--machine", "-u"}, AllModules()), 2, "unknown option -u\nusage: vqquobel-register", ""},
      {__LINE__, Concat(AllModules(), {"--everyone"}), 2, "unknown option --everyone\nusage: vqquobel-register", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScopedRegistryRoot root;
    if (!c.user_hive.empty()) root.WriteHiveText("user.reg", c.user_hive);
    std::optional<ScopedNoRegistryFolder> no_folder;
    if (c.no_folder) no_folder.emplace();
    const ChildRun run = Run(c.size_limited ? Concat({"100", VQ_REGISTER_TOOL}, c.args) : c.args, "",
                             c.size_limited ? VQ_FILE_SIZE_LIMITED_RUN : VQ_REGISTER_TOOL);
    no_folder.reset();
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_NE(run.err.find("vqquobel-register: " + WithRoot(c.message, root.Folder())), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(root.HiveText("machine.reg"), "");
    EXPECT_EQ(root.HiveText("user.reg"), c.user_hive);
    for (const char* side : {"/machine.reg.new", "/user.reg.new"}) {
      EXPECT_FALSE(std::filesystem::exists(root.Folder() + side)) << side;
    }
  }
}

// An option counts wherever it stands among the modules: it is read before
// the first module runs.
TEST_F(RegisterToolTest, AnOptionAfterTheModulesCountsForEveryModule) {
  ScopedRegistryRoot root;
  EXPECT_EQ(RunDone(Concat(AllModules(), {"--machine"})), DoneLines("registered", "machine-wide"));
  EXPECT_EQ(ServerOf(RegistryHive::LocalMachine, CLSID_Quobel), Wide(Driver().path));
  EXPECT_EQ(ClassesSubkeys(RegistryHive::CurrentUser), std::vector<std::wstring>{});

  EXPECT_EQ(RunDone({Driver().path, "--unregister", VisaCom().path, "--machine", ConfigServer().path}),
            DoneLines("unregistered", "machine-wide"));
  for (const std::wstring& key : DriverKeys()) {
    EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, key), S_FALSE) << key;
  }
  EXPECT_EQ(RegistryKeyExists(RegistryHive::ClassesRoot, ClassKey(CLSID_VisaResourceManager)), S_FALSE);
}

// A registration whose report cannot be written fails the run, so a script
// never takes a silent run for a reported one.
TEST_F(RegisterToolTest, AReportThatCannotBeWrittenFailsTheRun) {
  const ChildRun run = RunChild({VQ_REGISTER_TOOL, Driver().path}, "", kToolLimit, "/dev/full");
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find(Driver().path + " was registered, but the report could not be written"), std::string::npos)
      << run.err;
}

// The run stops at the first module that fails; the ones before it stay
// registered and the ones after it are not tried.
TEST_F(RegisterToolTest, AFailureKeepsTheModulesBeforeItAndSkipsTheOnesAfter) {
  const std::string missing = root_.Folder() + "/missing.so";
  const ChildRun run = Run({Driver().path, missing, VisaCom().path});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "registered " + Driver().path + " for the current user\n");
  EXPECT_NE(run.err.find("cannot find " + missing), std::string::npos) << run.err;
  EXPECT_EQ(ServerOf(RegistryHive::CurrentUser, CLSID_Quobel), Wide(Driver().path));
  EXPECT_EQ(ServerOf(RegistryHive::LocalMachine, CLSID_VisaResourceManager), L"<missing>");
}

}  // namespace
