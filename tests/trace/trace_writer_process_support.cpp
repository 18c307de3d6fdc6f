/*
 * Runs the trace writer program as a child process connected by two pipes. The parent keeps the
 * child's stdin open until Finish and reads one hexadecimal HRESULT line from its stdout during
 * Start. Finish closes stdin and then waits, within a bound, for the child to exit. The destructor
 * calls Finish, and a repeated Finish only returns -1.
 */
#include "trace_writer_process_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "trace_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
// Upper bounds for the first answer and for the child's exit.
constexpr auto kAnswerWait = std::chrono::seconds(30);
constexpr auto kEndWait = std::chrono::seconds(30);

// Milliseconds left before the deadline, for poll. A passed deadline gives 0, so poll returns at
// once instead of blocking.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

HRESULT CTraceWriterProcess::Start(const std::string& trace_name) {
  int input[2], output[2];
  // O_CLOEXEC keeps every pipe end out of the child except the copies dup2 places on its stdin and
  // stdout, which do not inherit the flag.
  if (pipe2(input, O_CLOEXEC) != 0) return E_FAIL;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return E_FAIL;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  // The strings are copied into locals because posix_spawn takes non-const char* arguments.
  std::string program = TRACE_CLIENT_PROGRAM, name = trace_name, hold = "hold";
  char* argv[] = {program.data(), name.data(), hold.data(), nullptr};
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends so that reading stdout sees end of file once the child
  // closes it.
  close(input[0]);
  close(output[1]);
  // The write end stays with the parent, even after a failed spawn, until Finish closes it.
  stdin_fd_ = input[1];
  if (spawned != 0) pid_ = -1;
  const HRESULT answer = spawned == 0 ? ReadAnswer(output[0]) : E_FAIL;
  close(output[0]);
  if (spawned != 0) error_ = "the trace writer program could not be started";
  return answer;
}

HRESULT CTraceWriterProcess::ReadAnswer(int stdout_fd) {
  const Clock::time_point deadline = Clock::now() + kAnswerWait;
  std::string line;
  // Reads until a newline or 64 bytes. A timeout, error or end of file ends the loop, and only
  // text that contains a newline counts as an answer.
  while (line.size() < 64 && line.find('\n') == std::string::npos) {
    pollfd readable{stdout_fd, POLLIN, 0};
    char buffer[64];
    if (poll(&readable, 1, MillisecondsUntil(deadline)) <= 0) break;
    const ssize_t count = read(stdout_fd, buffer, sizeof buffer);
    if (count <= 0) break;
    line.append(buffer, static_cast<size_t>(count));
  }
  if (line.find('\n') == std::string::npos) {
    error_ = "no answer from the trace writer program: \"" + line + "\"";
    return E_FAIL;
  }
  // strtoul reads the leading hex digits, so "0\n" gives S_OK.
  return static_cast<HRESULT>(std::strtoul(line.c_str(), nullptr, 16));
}

int CTraceWriterProcess::Finish() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
  // pid_ is -1 before Start, after a failed spawn and after an earlier Finish, so there is nothing
  // to wait for.
  if (pid_ <= 0) return -1;
  const int status = WaitForChild(pid_, kEndWait);
  pid_ = -1;
  // Only a normal exit yields its code; a signal or a failed wait yields -1.
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
