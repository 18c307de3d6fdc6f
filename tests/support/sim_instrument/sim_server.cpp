/*
 * Runs the simulator's loop: each pass polls the TCP slot, the pseudo-terminal and, if asked,
 * standard input, then hands ready channels to the shared interpreter. The TCP slot holds the
 * listener until a controller is accepted and that controller's channel afterwards. Both limits
 * are checked before every poll, and the poll sleeps no longer than the nearer one.
 */
#include "sim_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "deadline.h"
#include "stop_signals.h"

namespace {

constexpr int kNoFd = -1;

// True while standard input still has a writer.
bool StdinOpen() {
  // Reads and discards what is waiting. 0 bytes means every writer has closed, and a failure other
  // than EAGAIN or EINTR also counts as closed.
  char scratch[256];
  const ssize_t count = read(STDIN_FILENO, scratch, sizeof scratch);
  return count > 0 || (count < 0 && (errno == EAGAIN || errno == EINTR));
}

}  // namespace

CSimServer::CSimServer(CCommandInterpreter& interpreter, int listen_fd, int pty_master_fd, int record_fd,
                       bool watch_stdin, ServerLimits limits)
    : interpreter_(interpreter),
      listen_fd_(listen_fd),
      record_fd_(record_fd),
      watch_stdin_(watch_stdin),
      limits_(limits) {
  if (pty_master_fd >= 0) {
    terminal_ = std::make_unique<CChannel>(pty_master_fd, ChannelKind::Terminal, record_fd_, WriteStallMilliseconds());
  }
}

std::string CSimServer::Run() {
  const SteadyClock::time_point end_of_life = SteadyClock::now() + limits_.lifetime;
  last_activity_ = SteadyClock::now();
  while (!StopRequested()) {
    const SteadyClock::time_point idle_end = last_activity_ + limits_.idle;
    if (SteadyClock::now() >= end_of_life) return "lifetime limit reached";
    if (SteadyClock::now() >= idle_end) return "idle limit reached";

    // Slot 0: the controller's connection, or the listener while there is none.
    pollfd fds[3] = {{client_ ? client_->fd() : listen_fd_, POLLIN, 0}, {kNoFd, 0, 0}, {kNoFd, 0, 0}};
    if (terminal_) fds[1] = {terminal_->fd(), POLLIN, 0};
    if (watch_stdin_) fds[2] = {STDIN_FILENO, POLLIN, 0};
    // PollUntil returns -1 once a stop is requested, so the loop test ends the run, while EINTR
    // just retries.
    const int ready = PollUntil(fds, 3, MillisecondsLeft(std::min(end_of_life, idle_end)));
    if (ready < 0 && !StopRequested() && errno != EINTR) return "poll failed";
    if (ready <= 0) continue;

    // Bytes on standard input are not activity and do not move the idle deadline.
    if (fds[2].revents != 0 && !StdinOpen()) return "end of standard input";
    if (fds[0].revents != 0) {
      last_activity_ = SteadyClock::now();
      if (!client_) {
        AcceptClient();
      } else if (!client_->Serve(interpreter_)) {
        // Dropping the channel puts the listener back in slot 0 on the next pass.
        client_.reset();
      }
    }
    if (fds[1].revents != 0) {
      last_activity_ = SteadyClock::now();
      if (!terminal_->Serve(interpreter_)) terminal_.reset();
    }
  }
  return "stop signal";
}

void CSimServer::AcceptClient() {
  const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // Replies go out at once, and a split reply goes out byte by byte.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  client_ = std::make_unique<CChannel>(fd, ChannelKind::Socket, record_fd_, WriteStallMilliseconds());
}
