// A file that a user names (the configuration store, a registry hive and its
// lock file, the trace, a server module the registry names) may be a terminal. Opening it must never make it the
// controlling terminal of a process that leads its session without one, as a
// daemon does: a hang-up or ^C at the other end would then stop the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/bounded_file.h"
#include "platform/com_runtime.h"
#include "platform/file_io.h"
#include "platform/guid.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "temp_registry_support.h"

namespace {

// A class whose server the registry names as the terminal.
constexpr CLSID kTerminalClass = {0x7E57C0DE, 0x1111, 0x2222, {3, 3, 4, 4, 5, 5, 6, 6}};

// The exit code of a child that found a controlling terminal after the open.
constexpr int kGotTerminal = 3;

// The child leads a session of its own, opens `terminal` as `open_file` does,
// and then looks for a controlling terminal. Bounded: a child that does not
// end in time is killed and counts as a failure.
int ExitCodeOfChild(const std::function<void()>& open_file) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setsid() < 0) _exit(2);
    open_file();
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    _exit(tty >= 0 ? kGotTerminal : 0);
  }
  if (pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(UserNamedFiles, NeverBecomeTheControllingTerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  const std::string terminal = ptsname(master);
  const ScopedRegistryRoot root;
  ASSERT_EQ(symlink(terminal.c_str(), (root.Folder() + "/machine.lock").c_str()), 0);
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine,
                              L"SOFTWARE\\Classes\\CLSID\\" + FormatGuid(kTerminalClass) + L"\\InprocServer32", L"",
                              NarrowToWide(terminal)),
            S_OK);
  struct Row {
    int line;
    std::function<void()> open_file;
  };
  const Row rows[] = {
      {__LINE__,
       [&] {
         std::string bytes;
         ReadBoundedFile(terminal, 1024, FinalLink::Follow, &bytes);
       }},
      // The trace's open, for writing only: some kernels make a terminal
      // opened so the controlling terminal, others never do.
      {__LINE__,
       [&] {
         CWriteFile file;
         CWriteFile::Open(terminal, CWriteFile::Creation::OpenExisting, &file);
       }},
      // The lock file is followed through a link, unlike the hive itself.
      {__LINE__, [] { RegistrySetString(RegistryHive::LocalMachine, L"A", L"", L"x"); }},
      // A server module that the registry names.
      {__LINE__,
       [] {
         IUnknown* object = nullptr;
         if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
           CoCreateInstance(kTerminalClass, nullptr, CLSCTX_ALL, IidOf<IUnknown>(), reinterpret_cast<void**>(&object));
         }
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(ExitCodeOfChild(row.open_file), 0);
  }
  close(master);
}

}  // namespace
