/*
 * Starts the simulator with posix_spawn, wiring its standard input and output to pipes. It then
 * reads the start-up lines to learn the TCP port and, if wanted, the pseudo-terminal path. The
 * input pipe's write end stays open here until Stop, which signals the program, waits on a pidfd
 * and reaps it. WaitUntilCaughtUp polls the port checks and the /proc task state.
 */
#include "sim_instrument_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "port_traffic.h"
#include "sim_instrument/deadline.h"
#include "task_state.h"

namespace {

constexpr auto kStartWait = std::chrono::seconds(10);
constexpr auto kStopWait = std::chrono::seconds(5);
constexpr auto kCatchUpWait = std::chrono::seconds(10);
constexpr auto kCatchUpPoll = std::chrono::milliseconds(1);
// Output beyond this size without a complete announcement counts as unexpected.
constexpr size_t kMaxStartOutput = 4096;

struct Pipe {
  int read_fd = -1;
  int write_fd = -1;
  bool Open() {
    int fds[2];
    // O_CLOEXEC keeps the other pipe ends out of the child; the spawn's dup2 onto 0 and 1 clears
    // the flag on those copies only.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read_fd = fds[0];
    write_fd = fds[1];
    return true;
  }
};

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::vector<std::string> ProgramArguments(const SimInstrumentOptions& options) {
  std::vector<std::string> args = {CSimInstrumentProcess::ProgramPath()};
  if (options.pty) args.push_back("--pty");
  const auto add = [&](const char* name, const std::string& value) {
    // An empty value, or 0 seconds mapped to "", leaves the option out, so the program's default
    // applies.
    if (value.empty()) return;
    args.push_back(name);
    args.push_back(value);
  };
  add("--record", options.record_path);
  add("--fault", options.fault);
  add("--idle", options.idle_seconds > 0 ? std::to_string(options.idle_seconds) : "");
  add("--lifetime", options.lifetime_seconds > 0 ? std::to_string(options.lifetime_seconds) : "");
  return args;
}

// The value of the line "<key> <value>" in `lines`, or empty.
std::string LineValue(std::string_view lines, std::string_view key) {
  size_t start = 0;
  while (start < lines.size()) {
    const size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) break;
    const std::string_view line = lines.substr(start, end - start);
    // Only lines ended by '\n' are seen, so a half-read line matches on a later pass. "PORT 5025"
    // yields "5025", while "PORTS 1" fails the space check.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ' ') {
      return std::string(line.substr(key.size() + 1));
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

const char* CSimInstrumentProcess::ProgramPath() { return VQ_SIM_INSTRUMENT_PATH; }

std::string CSimInstrumentProcess::TcpResourceName() const {
  return "TCPIP0::127.0.0.1::" + std::to_string(port_) + "::SOCKET";
}

bool CSimInstrumentProcess::Start(const SimInstrumentOptions& options) {
  error_.clear();
  Pipe input;
  Pipe output;
  // pipe2 leaves nothing open when it fails, and output is opened only after input succeeded, so
  // only input can need closing.
  if (!input.Open() || !output.Open()) {
    error_ = std::string("pipe2: ") + std::strerror(errno);
    CloseFd(input.read_fd);
    CloseFd(input.write_fd);
    return false;
  }
  std::vector<std::string> args = ProgramArguments(options);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read_fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.write_fd, STDOUT_FILENO);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copies of the child's ends. That way read sees 0 once the child exits,
  // and the child's stdin reaches its end only when stdin_fd_ closes.
  CloseFd(input.read_fd);
  CloseFd(output.write_fd);
  stdin_fd_ = input.write_fd;
  if (spawned != 0) {
    pid_ = -1;
    error_ = std::string("posix_spawn ") + argv[0] + ": " + std::strerror(spawned);
    CloseFd(stdin_fd_);
    CloseFd(output.read_fd);
    return false;
  }
  const bool announced = ReadStartLines(output.read_fd, options.pty);
  CloseFd(output.read_fd);
  if (!announced) Stop();
  return announced;
}

bool CSimInstrumentProcess::ReadStartLines(int stdout_fd, bool want_pty) {
  const SteadyClock::time_point deadline = SteadyClock::now() + kStartWait;
  std::string lines;
  while (lines.size() < kMaxStartOutput) {
    const std::string port = LineValue(lines, "PORT");
    pty_path_ = LineValue(lines, "PTY");
    // Both lines are awaited when a pty is wanted. The port must parse whole into 16 bits and be
    // non-zero, or the output is reported as unexpected.
    if (!port.empty() && (!want_pty || !pty_path_.empty())) {
      const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), port_);
      if (ec == std::errc() && end == port.data() + port.size() && port_ != 0) return true;
      break;
    }
    pollfd readable{stdout_fd, POLLIN, 0};
    if (poll(&readable, 1, MillisecondsLeft(deadline)) <= 0) {
      error_ = "no start-up line within the time limit";
      return false;
    }
    char buffer[512];
    const ssize_t count = read(stdout_fd, buffer, sizeof buffer);
    // 0 means the child closed its standard output, as it does on exit.
    if (count <= 0) {
      error_ = "the program ended before it announced its port (see its standard error)";
      return false;
    }
    lines.append(buffer, static_cast<size_t>(count));
  }
  error_ = "unexpected start-up output: " + lines;
  return false;
}

int CSimInstrumentProcess::Stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  // WaitUntilEnded also returns false when pidfd_open fails, and then SIGKILL follows with no
  // grace.
  if (!WaitUntilEnded(kStopWait)) kill(pid_, SIGKILL);
  int status = 0;
  // This blocking waitpid reaps the program however it ended; status is the raw wait status.
  waitpid(pid_, &status, 0);
  pid_ = -1;
  CloseFd(stdin_fd_);
  return status;
}

bool CSimInstrumentProcess::WaitUntilCaughtUp() const {
  if (pid_ <= 0) return false;
  const SteadyClock::time_point deadline = SteadyClock::now() + kCatchUpWait;
  while (SteadyClock::now() < deadline) {
    // In this order: what was sent has arrived, what arrived has been read,
    // and the reader, asleep, is past recording it.
    if (AllBytesToPortArrived(port_) && AllBytesAtPortRead(port_) && TaskState(pid_) == 'S') return true;
    // All three checks must hold in the same pass; they are retried every millisecond for up to
    // ten seconds.
    std::this_thread::sleep_for(kCatchUpPoll);
  }
  return false;
}

// The process's descriptor becomes readable when it ends, before it is reaped.
bool CSimInstrumentProcess::WaitUntilEnded(std::chrono::milliseconds limit) const {
  if (pid_ <= 0) return false;
  const int process_fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (process_fd < 0) return false;
  pollfd ended{process_fd, POLLIN, 0};
  // poll gives 1 when the descriptor is readable, 0 on timeout and -1 on error, so only 1 counts.
  const bool in_time = poll(&ended, 1, static_cast<int>(limit.count())) == 1;
  close(process_fd);
  return in_time;
}
