/*
 * Answers whether the kernel still queues bytes on the TCP sockets of a port by scanning
 * /proc/net/tcp and /proc/net/tcp6 line by line. Each query passes a predicate to NoSocketHolds,
 * which parses every socket line and stops at the first socket the predicate holds for.
 */
#include "port_traffic.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Listening sockets are skipped when checking for unread bytes at the port.
constexpr unsigned kListenState = 0x0A;

// One socket's line: "sl local:port remote:port st tx_queue:rx_queue ...",
// every number in hexadecimal.
struct SocketQueues {
  unsigned local_port = 0;
  unsigned remote_port = 0;
  unsigned state = 0;
  unsigned long unacknowledged = 0;
  unsigned long unread = 0;
};

unsigned PortOf(const std::string& address) {
  const size_t colon = address.rfind(':');
  // The port is the hexadecimal text after the last colon, so "...:1F90" gives 8080; with no colon
  // the port is 0.
  return colon == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(address.substr(colon + 1), nullptr, 16));
}

bool ParseLine(const std::string& line, SocketQueues* socket) {
  std::istringstream fields(line);
  std::string slot, local, remote, state, queues;
  if (!(fields >> slot >> local >> remote >> state >> queues)) return false;
  const size_t colon = queues.find(':');
  // The table's heading line also has five fields, but its first field lacks the trailing colon.
  if (slot.back() != ':' || colon == std::string::npos) return false;  // the heading line
  socket->local_port = PortOf(local);
  socket->remote_port = PortOf(remote);
  socket->state = static_cast<unsigned>(std::stoul(state, nullptr, 16));
  socket->unacknowledged = std::stoul(queues.substr(0, colon), nullptr, 16);
  socket->unread = std::stoul(queues.substr(colon + 1), nullptr, 16);
  return true;
}

// True when `holds` is false for every socket of both tables.
template <class Holds>
bool NoSocketHolds(Holds holds) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    // A table that cannot be opened yields no lines, so it counts as holding nothing.
    std::ifstream in(table);
    std::string line;
    SocketQueues socket;
    while (std::getline(in, line)) {
      if (ParseLine(line, &socket) && holds(socket)) return false;
    }
  }
  return true;
}

}  // namespace

bool AllBytesToPortArrived(uint16_t port) {
  return NoSocketHolds([port](const SocketQueues& s) { return s.remote_port == port && s.unacknowledged != 0; });
}

bool AllBytesAtPortRead(uint16_t port) {
  return NoSocketHolds([port](const SocketQueues& s) {
    return s.local_port == port && s.state != kListenState && s.unread != 0;
  });
}

bool BytesFromPortUnread(uint16_t port) {
  return !NoSocketHolds([port](const SocketQueues& s) { return s.remote_port == port && s.unread != 0; });
}
