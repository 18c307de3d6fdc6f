// vq_sim_instrument: a simulated Quobel electronic load for tests, benchmarks
// and the example program. README.md in this folder is its manual: the command
// line, the start-up lines it writes on standard output, and the whole command
// language, the test-only commands and fault modes included (one list, kept
// there).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "command_interpreter.h"
#include "endpoints.h"
#include "sim_options.h"
#include "sim_server.h"
#include "stop_signals.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kStartFailure = 1;

int Fail(const std::string& what, int code) {
  std::fprintf(stderr, "vq_sim_instrument: %s\n", what.c_str());
  return code;
}

// Standard input is watched when a parent or a user can close it: a pipe, a
// socket or a terminal. /dev/null and files are at their end from the start.
bool StdinCanClose() {
  struct stat info {};
  if (fstat(STDIN_FILENO, &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || isatty(STDIN_FILENO) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<SimOptions> options = ParseSimOptions(argc, argv, &error);
  if (!options) return Fail(error + "\n" + kSimUsage, kUsageError);
  InstallStopSignals();

  int record_fd = -1;
  if (!options->record_path.empty()) {
    record_fd = open(options->record_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (record_fd < 0) return Fail("cannot open " + options->record_path, kStartFailure);
  }
  const Listener listener = OpenListener(options->port, &error);
  if (listener.fd < 0) return Fail(error, kStartFailure);
  PseudoTerminal terminal;
  if (options->pty) {
    terminal = OpenPseudoTerminal(&error);
    if (terminal.master_fd < 0) return Fail(error, kStartFailure);
  }

  std::printf("PORT %u\n", static_cast<unsigned>(listener.port));
  if (options->pty) std::printf("PTY %s\n", terminal.slave_path.c_str());
  std::fflush(stdout);

  CCommandInterpreter interpreter(options->fault);
  CSimServer server(interpreter, listener.fd, terminal.master_fd, record_fd, StdinCanClose(),
                    {std::chrono::seconds(options->idle_seconds), std::chrono::seconds(options->lifetime_seconds)});
  const std::string reason = server.Run();
  if (!StopRequested()) std::fprintf(stderr, "vq_sim_instrument: ended: %s\n", reason.c_str());
  return 0;
}
