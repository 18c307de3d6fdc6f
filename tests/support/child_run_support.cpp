/*
 * RunChild creates one pipe each for standard output and standard error and spawns argv[0] with
 * the write ends as its descriptors. It then reads both pipes until they close and waits for the
 * process to end, all within one deadline. Only after both does it reap the child; a child that
 * misses the deadline is killed first. Each pipe's text is capped at kMaxChildOutput, and failures
 * are reported in `failure` rather than thrown.
 */
#include "child_run_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim_instrument/deadline.h"

namespace {

using Clock = SteadyClock;

// One pipe and the string that collects what is read from it.
struct OutputPipe {
  int read_fd = -1;
  int write_fd = -1;
  std::string* text = nullptr;
};

// Resets the descriptor to -1, so closing it again, or calling CloseAll after a partial setup,
// does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void CloseAll(OutputPipe (&pipes)[2]) {
  for (OutputPipe& pipe : pipes) {
    CloseFd(pipe.read_fd);
    CloseFd(pipe.write_fd);
  }
}

// Reads what is there; past the cap the bytes are read and dropped, so the
// child never blocks on a full pipe. Closes the pipe at its end.
void Drain(OutputPipe& pipe) {
  char buffer[4096];
  const ssize_t count = read(pipe.read_fd, buffer, sizeof buffer);
  // An interrupted read leaves the pipe open; the poll loop comes back to it.
  if (count < 0 && errno == EINTR) return;
  if (count <= 0) {
    CloseFd(pipe.read_fd);
    return;
  }
  // With 65,000 bytes already kept and 4096 read, `room` is 536: those bytes are appended and the
  // rest dropped.
  const size_t room = kMaxChildOutput - std::min(kMaxChildOutput, pipe.text->size());
  pipe.text->append(buffer, std::min(room, static_cast<size_t>(count)));
}

// Reads both pipes until the child closes them; false when the time ran out.
bool ReadUntilClosed(OutputPipe (&pipes)[2], Clock::time_point deadline) {
  // A closed pipe holds -1, which poll ignores.
  while (pipes[0].read_fd >= 0 || pipes[1].read_fd >= 0) {
    pollfd readable[2] = {{pipes[0].read_fd, POLLIN, 0}, {pipes[1].read_fd, POLLIN, 0}};
    const int ready = poll(readable, 2, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // A result of 0 means the deadline passed; any other error also counts as not in time.
    if (ready <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (readable[i].revents != 0) Drain(pipes[i]);
    }
  }
  return true;
}

// The process's descriptor becomes readable when it ends, before it is reaped.
bool WaitUntilEnded(pid_t child, Clock::time_point deadline) {
  // pidfd_open is reached through syscall. If it fails, the result is false and the child is later
  // killed as late.
  const int process_fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (process_fd < 0) return false;
  pollfd ended{process_fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&ended, 1, MillisecondsLeft(deadline));
  } while (ready < 0 && errno == EINTR);
  close(process_fd);
  // Closed pipes alone do not prove the child has ended, since it could close its outputs and keep
  // running.
  return ready == 1;
}

void Reap(pid_t child, bool in_time, ChildRun* run) {
  // Killing first guarantees that the blocking waitpid below returns.
  if (!in_time) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!in_time) {
    run->failure = "the child did not end in time and was killed";
  } else if (WIFEXITED(status)) {
    run->exit_status = WEXITSTATUS(status);
  } else {
    run->failure = "the child ended by signal " + std::to_string(WTERMSIG(status));
  }
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& argv, const std::string& working_folder,
                  std::chrono::seconds limit, const std::string& output_file) {
  ChildRun run;
  // Index 0 collects standard output and index 1 standard error.
  OutputPipe pipes[2] = {{-1, -1, &run.out}, {-1, -1, &run.err}};
  for (OutputPipe& pipe : pipes) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      run.failure = std::string("pipe2: ") + std::strerror(errno);
      CloseAll(pipes);
      return run;
    }
    pipe.read_fd = fds[0];
    pipe.write_fd = fds[1];
  }
  std::vector<char*> args;
  // The strings in `argv` outlive the spawn; the const_cast only matches the argument type
  // posix_spawn takes.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output_file.empty()) {
    posix_spawn_file_actions_adddup2(&actions, pipes[0].write_fd, STDOUT_FILENO);
  } else {
    // Opened without O_CREAT, so the named file must already exist. The child never receives the
    // stdout pipe, which then reaches end of file once the parent closes its write end.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, pipes[1].write_fd, STDERR_FILENO);
  // addchdir_np is a glibc extension.
  if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  pid_t child = -1;
  const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must close, or the read ends would never report end of file.
  for (OutputPipe& pipe : pipes) CloseFd(pipe.write_fd);
  if (spawned != 0) {
    CloseAll(pipes);
    run.failure = "posix_spawn " + argv[0] + ": " + std::strerror(spawned);
    return run;
  }
  // A single deadline bounds both the reading and the wait for the process.
  const Clock::time_point deadline = Clock::now() + limit;
  const bool closed = ReadUntilClosed(pipes, deadline);
  CloseAll(pipes);
  // When the pipes did not close in time, the && skips the wait and Reap kills the child.
  Reap(child, closed && WaitUntilEnded(child, deadline), &run);
  return run;
}
