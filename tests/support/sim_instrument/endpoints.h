// Where controllers reach the simulated instrument: a TCP listener on the
// loopback address and a pseudo-terminal standing in for a serial line.
#pragma once

#include <cstdint>
#include <string>

// A listening TCP socket bound to 127.0.0.1 (non-blocking, close-on-exec).
struct Listener {
  int fd = -1;
  uint16_t port = 0;  // the port bound, the kernel's choice when 0 was asked
};

// Binds 127.0.0.1:port (0 lets the kernel choose). On failure fd is -1 and
// *error says why.
Listener OpenListener(uint16_t port, std::string* error);

// A pseudo-terminal in raw mode: no echo, no line editing, no translation of
// carriage returns or line feeds.
struct PseudoTerminal {
  int master_fd = -1;      // the instrument's side (non-blocking, close-on-exec)
  int keep_slave_fd = -1;  // held open so the master never sees a hang-up between controllers
  std::string slave_path;  // what a controller opens, "/dev/pts/N"
};

// Opens a pseudo-terminal. On failure master_fd is -1 and *error says why.
PseudoTerminal OpenPseudoTerminal(std::string* error);
