// The simulated instrument's one loop: it accepts one TCP controller at a time
// (the next waits in the backlog until the first leaves), serves the
// pseudo-terminal beside it, and ends by itself.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "channel.h"
#include "command_interpreter.h"

struct ServerLimits {
  std::chrono::seconds idle;      // without a received byte or a connection
  std::chrono::seconds lifetime;  // since Run started
};

class CSimServer {
 public:
  // listen_fd stays the caller's; pty_master_fd (-1: none) is taken over and
  // closed at the end. record_fd < 0 records nothing. watch_stdin: end when
  // standard input reaches its end.
  CSimServer(CCommandInterpreter& interpreter, int listen_fd, int pty_master_fd, int record_fd, bool watch_stdin,
             ServerLimits limits);

  // Serves until the idle or lifetime limit, a stop signal or the end of
  // standard input; returns which of them ended it.
  std::string Run();

 private:
  void AcceptClient();
  int WriteStallMilliseconds() const { return static_cast<int>(limits_.idle.count() * 1000); }

  CCommandInterpreter& interpreter_;
  int listen_fd_;
  int record_fd_;
  bool watch_stdin_;
  ServerLimits limits_;
  std::unique_ptr<CChannel> client_;
  std::unique_ptr<CChannel> terminal_;
  std::chrono::steady_clock::time_point last_activity_;
};
