/*
 * Opens the two endpoints a controller can reach: a loopback TCP listener and a raw
 * pseudo-terminal. Each function returns a struct whose descriptor is -1 on failure, with *error
 * naming the failed step and its errno text. A descriptor opened before the failure is closed.
 */
#include "endpoints.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kBacklog = 4;

// Reads errno as the failing call left it, so it is called right after that call.
std::string Failure(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

}  // namespace

Listener OpenListener(uint16_t port, std::string* error) {
  Listener listener;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = Failure("socket");
    return listener;
  }
  const int on = 1;
  // Lets a fixed port be bound again while earlier connections linger; the result is not checked.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = Failure("bind 127.0.0.1");
  } else if (listen(fd, kBacklog) != 0) {
    *error = Failure("listen");
  } else if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *error = Failure("getsockname");
  } else {
    listener.fd = fd;
    listener.port = ntohs(address.sin_port);
    return listener;
  }
  close(fd);
  return listener;
}

PseudoTerminal OpenPseudoTerminal(std::string* error) {
  PseudoTerminal terminal;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) {
    *error = Failure("posix_openpt");
    return terminal;
  }
  char path[128];
  termios raw{};
  // grantpt and unlockpt must both succeed before the slave side can be opened.
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    *error = Failure("unlockpt");
  } else if (ptsname_r(master, path, sizeof path) != 0) {
    *error = Failure("ptsname_r");
  } else if (tcgetattr(master, &raw) != 0) {
    *error = Failure("tcgetattr");
  } else {
    // Settings made through the master apply to the slave's line discipline.
    cfmakeraw(&raw);
    // The slave is opened only after raw mode is set, and is returned in keep_slave_fd.
    const int slave = tcsetattr(master, TCSANOW, &raw) == 0 ? open(path, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave >= 0) {
      terminal = {master, slave, path};
      return terminal;
    }
    *error = Failure("raw mode of the pseudo-terminal");
  }
  close(master);
  return terminal;
}
