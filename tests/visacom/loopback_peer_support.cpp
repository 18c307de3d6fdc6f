/*
 * Runs the tests' own TCP peer. A listening socket is bound to port 0 of the loopback address, so
 * the kernel picks a free port, and it serves connections that are kept in a vector in the order
 * they were accepted. Every wait is a poll, or a 1 ms sleep loop, against a steady-clock deadline.
 * A negative connection index means the last one accepted, and a closed connection stays in place
 * as -1 so that the other indices still hold. PatternStream drives StreamPattern on a thread of
 * its own until it is stopped.
 */
#include "loopback_peer_support.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace {

// The port and address go into network byte order. Port 0 makes bind choose any free port.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A socket bound to a free port of 127.0.0.1, or of ::1 only; -1 when the
// machine has no such address.
int TryBoundSocket(LoopbackFamily family) {
  const bool ipv6 = family == LoopbackFamily::IPv6;
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Port 0 asks the kernel for a free port. The IPv4 and IPv6 addresses are both built, but only
  // the one for the chosen family is used.
  sockaddr_in address = Loopback(0);
  sockaddr_in6 address6{};
  address6.sin6_family = AF_INET6;
  address6.sin6_addr = in6addr_loopback;
  const int on = 1;
  // IPV6_V6ONLY is set before bind so the socket takes ::1 only and no IPv4-mapped traffic. If
  // setsockopt fails, && skips the bind and the socket is closed below.
  const bool bound = ipv6 ? setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0 &&
                                bind(fd, reinterpret_cast<sockaddr*>(&address6), sizeof address6) == 0
                          : bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (bound) return fd;
  close(fd);
  return -1;
}

// Unlike TryBoundSocket, this throws instead of returning -1, so a constructed peer always has a
// listener.
int BoundSocket(LoopbackFamily family) {
  const int fd = TryBoundSocket(family);
  if (fd < 0) throw std::runtime_error("cannot bind a loopback socket");
  return fd;
}

// Asks the kernel for the port it assigned and reads the port field that matches the family it
// reports.
int PortOf(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  const in_port_t port = address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                       : reinterpret_cast<sockaddr_in*>(&address)->sin_port;
  return ntohs(port);
}

// Both a timeout (poll gives 0) and an error (-1) count as not readable. A connection closed by
// the other side also reads as readable, and the recv that follows then returns 0.
bool Readable(int fd, std::chrono::milliseconds timeout) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

// Probes by binding ::1 and closing again at once.
bool HasIpv6Loopback() {
  const int fd = TryBoundSocket(LoopbackFamily::IPv6);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// family_ is declared before listener_, so it is set first. The kernel knows the port only after
// the bind, so port_ is read here rather than in the initializer list.
LoopbackPeer::LoopbackPeer(LoopbackFamily family) : family_(family), listener_(BoundSocket(family)) {
  listen(listener_, 8);
  port_ = PortOf(listener_);
}

LoopbackPeer::~LoopbackPeer() {
  // Slots that CloseConnection already closed hold -1 and are skipped.
  for (const int fd : connections_) {
    if (fd >= 0) close(fd);
  }
  close(listener_);
}

// For example, IPv6 on port 5025 gives "TCPIP0::[::1]::5025::SOCKET".
std::wstring LoopbackPeer::ResourceName() const {
  const wchar_t* const host = family_ == LoopbackFamily::IPv6 ? L"[::1]" : L"127.0.0.1";
  return L"TCPIP0::" + std::wstring(host) + L"::" + std::to_wstring(port_) + L"::SOCKET";
}

int LoopbackPeer::Accept(std::chrono::milliseconds timeout) {
  // Polling first keeps accept4 from blocking past the timeout. The first connection accepted gets
  // index 0, the next index 1.
  if (!Readable(listener_, timeout)) return -1;
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  const int on = 1;
  // TCP_NODELAY makes short messages leave at once instead of waiting to be coalesced.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  connections_.push_back(fd);
  return static_cast<int>(connections_.size()) - 1;
}

int LoopbackPeer::Fd(int connection) const {
  if (connections_.empty()) throw std::runtime_error("no connection accepted");
  // A negative index picks the last connection. at() throws std::out_of_range for an index that
  // was never accepted, and a closed slot yields -1.
  return connections_.at(connection < 0 ? connections_.size() - 1 : static_cast<size_t>(connection));
}

void LoopbackPeer::Send(const std::string& bytes, std::chrono::milliseconds timeout, int connection) {
  const int fd = Fd(connection);
  const auto end = std::chrono::steady_clock::now() + timeout;
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_DONTWAIT keeps each call from blocking, so the deadline is checked between calls.
    // MSG_NOSIGNAL turns a closed connection into an error instead of SIGPIPE.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) throw std::runtime_error("peer send failed");
    // Rounding up keeps a remainder such as 0.4 ms at 1 ms, so the loop does not give up while
    // time is left.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      throw std::runtime_error("peer send timed out: the component took " + std::to_string(sent) + " of " +
                               std::to_string(bytes.size()) + " bytes");
    }
    pollfd entry{fd, POLLOUT, 0};
    poll(&entry, 1, static_cast<int>(left.count()));
  }
}

bool LoopbackPeer::WaitUntilDelivered(std::chrono::milliseconds timeout, int connection) {
  const int fd = Fd(connection);
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int unacknowledged = 0;
    // SIOCOUTQ reports the bytes still queued on this side, either unsent or not yet acknowledged.
    // Zero means the other side has them all.
    if (ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) return false;
    if (unacknowledged == 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string LoopbackPeer::Receive(size_t count, std::chrono::milliseconds timeout, int connection) {
  const int fd = Fd(connection);
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::string received;
  char buffer[65536];
  while (received.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Readable(fd, left)) break;
    // Asking for no more than is still missing leaves any later bytes in the socket for the next
    // call. A result of 0 (end of stream) or an error returns what came so far.
    const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - received.size()), 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  return received;
}

// Input that arrives before the close is read and discarded. End of stream or an error counts as
// closed.
bool LoopbackPeer::SeesClose(std::chrono::milliseconds timeout, int connection) {
  const int fd = Fd(connection);
  char scrap[256];
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Readable(fd, left)) return false;
    const ssize_t n = recv(fd, scrap, sizeof scrap, 0);
    if (n <= 0) return true;
  }
}

void LoopbackPeer::CloseConnection(int connection) {
  const size_t index = connection < 0 ? connections_.size() - 1 : static_cast<size_t>(connection);
  close(connections_.at(index));
  // The slot becomes -1 instead of being erased, so later connections keep their indices and the
  // destructor skips it.
  connections_[index] = -1;
}

size_t LoopbackPeer::StreamPattern(const std::atomic<bool>& stop, std::atomic<bool>* held_back,
                                   std::chrono::seconds time_limit) {
  constexpr size_t kPiece = 64 * 1024;
  const int fd = Fd(-1);
  const auto end = std::chrono::steady_clock::now() + time_limit;
  // The copy is 251 bytes longer than a piece, so a full piece starts at every offset from 0 to
  // 250. Because PatternByte(i) is i % 251, the byte at sent % 251 + j equals PatternByte(sent +
  // j). For example, with sent = 70000 the piece starts at offset 222.
  std::string pattern(kPiece + 251, '\0');
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = PatternByte(i);
  size_t sent = 0;
  while (!stop.load() && std::chrono::steady_clock::now() < end) {
    // The piece that continues the pattern starts at sent % 251 of the copy.
    const ssize_t n = send(fd, pattern.data() + sent % 251, kPiece, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A full send buffer means the component has not read what waits. The 50 ms poll lets stop
      // be checked regularly.
      held_back->store(true);
      pollfd entry{fd, POLLOUT, 0};
      poll(&entry, 1, 50);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  return sent;
}

// stop_ and held_back_ are declared before streamed_, so they exist before the thread starts using
// them. The wait gives up after 1000 × 10 ms = 10 s.
PatternStream::PatternStream(LoopbackPeer& peer)
    : streamed_(std::async(std::launch::async,
                           [this, &peer] { return peer.StreamPattern(stop_, &held_back_, std::chrono::seconds(60)); })) {
  for (int wait = 0; wait < 1000 && !held_back_.load(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

size_t PatternStream::Stop() {
  stop_ = true;
  // get() makes the future invalid, so a second Stop, such as the one in the destructor, returns
  // the stored count.
  if (streamed_.valid()) sent_ = streamed_.get();
  return sent_;
}

// The socket is bound but never listens, and it is closed once its port is read.
int ClosedLoopbackPort() {
  const int fd = BoundSocket(LoopbackFamily::IPv4);
  const int port = PortOf(fd);
  close(fd);
  return port;
}
