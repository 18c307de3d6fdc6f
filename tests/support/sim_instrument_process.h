// CSimInstrumentProcess: runs the simulated Quobel load (vq_sim_instrument) for
// a test or a benchmark and stops it when it goes out of scope. The program
// listens on 127.0.0.1 only; its standard input is a pipe held here, so it ends
// also when this process dies without stopping it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

struct SimInstrumentOptions {
  bool pty = false;          // also serve a pseudo-terminal (pty_path())
  std::string record_path;   // non-empty: record every received byte there
  std::string fault;         // non-empty: the fault mode from the start ("split", ...)
  int idle_seconds = 0;      // 0: the program's default (60)
  int lifetime_seconds = 0;  // 0: the program's default (600)
};

class CSimInstrumentProcess {
 public:
  CSimInstrumentProcess() = default;
  ~CSimInstrumentProcess() { Stop(); }
  CSimInstrumentProcess(const CSimInstrumentProcess&) = delete;
  CSimInstrumentProcess& operator=(const CSimInstrumentProcess&) = delete;

  // Starts the program and waits, at most 10 s, for its start-up lines. False
  // when it could not be started or did not announce itself; error() says why
  // and nothing is left running.
  // REQUIRES: not running.
  [[nodiscard]] bool Start(const SimInstrumentOptions& options = {});

  // Sends SIGTERM and reaps the program (SIGKILL after 5 s). Returns its wait
  // status, or -1 when it was not running.
  int Stop();
  // Waits at most `limit` for the program to end; true once it has. It stays
  // unreaped for Stop().
  [[nodiscard]] bool WaitUntilEnded(std::chrono::milliseconds limit) const;

  // Waits (ten seconds at most) until the program has read every byte sent to
  // its TCP port and sleeps; true then. It records what it reads before it
  // acts on it, so by then its record holds every byte sent.
  [[nodiscard]] bool WaitUntilCaughtUp() const;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  uint16_t port() const { return port_; }
  // The pseudo-terminal's slave path ("/dev/pts/N"); empty without options.pty.
  const std::string& pty_path() const { return pty_path_; }
  // "TCPIP0::127.0.0.1::<port>::SOCKET"
  std::string TcpResourceName() const;
  const std::string& error() const { return error_; }

  // Where the build put the program.
  static const char* ProgramPath();

 private:
  bool ReadStartLines(int stdout_fd, bool want_pty);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  uint16_t port_ = 0;
  std::string pty_path_;
  std::string error_;
};
