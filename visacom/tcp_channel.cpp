/*
 * Connects to an instrument over TCP and moves its bytes. Connect resolves host:port and tries
 * each resolved address with a non-blocking socket, all under one deadline. On success it records
 * the peer's numeric address, makes the socket blocking and turns on TCP_NODELAY. Receive then
 * blocks in recv under an SO_RCVTIMEO taken from the deadline, cached so that an unchanged timeout
 * costs no system call. Sends and zero-time reads pass MSG_DONTWAIT instead. Interrupt shuts the
 * socket down to wake a blocked receive, and Receive checks Interrupted() after recv to tell this
 * from a peer close.
 */
#include "visacom/tcp_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text_encoding.h"
#include "visacom/visa_failure.h"

namespace visacom {
namespace {

HRESULT SetOption(int fd, int level, int option, bool on) {
  const int value = on ? 1 : 0;
  if (setsockopt(fd, level, option, &value, sizeof value) == 0) return S_OK;
  return Fail(VISA_E_IO, NarrowToWide(std::string("Setting a socket option failed: ") + std::strerror(errno) + "."));
}

// An IPv4 peer reached through its IPv4-mapped IPv6 address is written as
// the IPv4 address, so that it is one peer under either name.
std::string NumericAddress(const sockaddr* address, socklen_t length) {
  sockaddr_in mapped{};
  if (address->sa_family == AF_INET6) {
    const in6_addr& ipv6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&ipv6)) {
      mapped.sin_family = AF_INET;
      // A mapped address is ::ffff:a.b.c.d, so its IPv4 part is the last four of the sixteen
      // bytes.
      std::memcpy(&mapped.sin_addr, ipv6.s6_addr + 12, sizeof mapped.sin_addr);
      address = reinterpret_cast<const sockaddr*>(&mapped);
      length = sizeof mapped;
    }
  }
  char host[NI_MAXHOST] = "";
  getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
  return host;
}

// The address the socket reached, which names the instrument whatever address
// was dialled: 0.0.0.0 and the like reach a local one.
HRESULT PeerAddress(int fd, std::string* peer_address) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return IoFailure("getpeername", errno);
  *peer_address = NumericAddress(reinterpret_cast<const sockaddr*>(&peer), size);
  return S_OK;
}

// One attempt at one address: 0 when connected, else the errno that ended it
// (ETIMEDOUT when the deadline passed).
int ConnectOne(int fd, const addrinfo& candidate, const CDeadline& deadline) {
  if (connect(fd, candidate.ai_addr, candidate.ai_addrlen) == 0) return 0;
  // EINPROGRESS is the normal start of a non-blocking connect, and after EINTR the connect goes on
  // in the background. In both cases the socket's writability tells how it ended.
  if (errno != EINPROGRESS && errno != EINTR) return errno;
  for (;;) {
    pollfd entry{fd, POLLOUT, 0};
    const int ready = poll(&entry, 1, deadline.PollMilliseconds());
    // poll returning 0 means the deadline's remaining time ran out with the connect still pending.
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds how the background connect ended: 0 when connected, else its errno.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

}  // namespace

HRESULT CTcpChannel::Connect(const std::string& host, USHORT port, const CDeadline& deadline,
                             std::unique_ptr<CByteChannel>* channel, std::string* peer_address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string where = host + ":" + std::to_string(port);
  if (const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); error != 0) {
    return Fail(VISA_E_RESOURCE_NOT_FOUND,
                NarrowToWide("The host " + host + " could not be resolved: " + gai_strerror(error) + "."));
  }
  // This is the value reported when no candidate sets another.
  int last_error = ECONNREFUSED;
  for (const addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
    const int fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          candidate->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    // All candidates share one deadline, so time spent on a slow first address is lost to the
    // later ones.
    last_error = ConnectOne(fd, *candidate, deadline);
    if (last_error == 0) {
      freeaddrinfo(found);
      // The channel is stored before the later steps, so a failure in them still leaves it in
      // *channel.
      channel->reset(new CTcpChannel(fd));
      RETURN_IF_FAILED(PeerAddress(fd, peer_address));
      // Blocking mode lets Receive wait in recv under SO_RCVTIMEO. SendSome and ReadNow stay
      // non-blocking through MSG_DONTWAIT.
      if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return IoFailure("fcntl", errno);
      return SetOption(fd, IPPROTO_TCP, TCP_NODELAY, true);
    }
    close(fd);
    // Any other error, or an ETIMEDOUT that the network reported while time remains, moves on to
    // the next candidate. Once the deadline has passed, the rest are skipped.
    if (last_error == ETIMEDOUT && deadline.Passed()) break;
  }
  freeaddrinfo(found);
  // Only the last candidate's error decides the status. A timeout gives VISA_E_TIMEOUT; refused,
  // unreachable and the like give VISA_E_RESOURCE_NOT_FOUND.
  if (last_error == ETIMEDOUT) {
    return Fail(VISA_E_TIMEOUT, NarrowToWide("Connecting to " + where + " did not complete before the open timeout."));
  }
  return Fail(VISA_E_RESOURCE_NOT_FOUND,
              NarrowToWide("Connecting to " + where + " failed: " + std::strerror(last_error) + "."));
}

HRESULT CTcpChannel::Apply(LONG attribute, ULONG value) {
  if (attribute == VISA_ATTR_TCPIP_NODELAY) return SetOption(Fd(), IPPROTO_TCP, TCP_NODELAY, value != 0);
  if (attribute == VISA_ATTR_TCPIP_KEEPALIVE) return SetOption(Fd(), SOL_SOCKET, SO_KEEPALIVE, value != 0);
  // Other attributes need no socket change here and succeed.
  return S_OK;
}

long CTcpChannel::SendSome(std::span<const BYTE> bytes) {
  // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of SIGPIPE. MSG_DONTWAIT returns
  // at once with EAGAIN when the send buffer is full.
  return send(Fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

long CTcpChannel::ReadNow(std::span<BYTE> into) { return recv(Fd(), into.data(), into.size(), MSG_DONTWAIT); }

HRESULT CTcpChannel::SetReceiveTimeout(int milliseconds) {
  // kTimeoutUnset (-2) equals no requested value, so the first call always sets the option.
  if (milliseconds == receive_timeout_ms_) return S_OK;
  timeval limit{};  // zero: no limit
  if (milliseconds >= 0) {
    limit.tv_sec = milliseconds / 1000;
    // For example, 2500 ms gives tv_sec 2 and tv_usec 500000.
    limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
  }
  if (setsockopt(Fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return IoFailure("setsockopt", errno);
  // The cache changes only after setsockopt succeeds, so a failed setting is tried again on the
  // next call.
  receive_timeout_ms_ = milliseconds;
  return S_OK;
}

void CTcpChannel::Interrupt() {
  CByteChannel::Interrupt();
  // The base call comes first, so a receive woken by the shutdown finds Interrupted() already
  // true.
  shutdown(Fd(), SHUT_RDWR);
}

HRESULT CTcpChannel::Receive(std::span<BYTE> into, const CDeadline& deadline, size_t* got) {
  *got = 0;
  for (;;) {
    if (Interrupted()) return InterruptedFailure();
    // The whole milliseconds left, rounded up: a read that starts at once
    // after its deadline was set finds the timeout the socket already has.
    const int left = deadline.PollMilliseconds();
    long n = 0;
    // With no time left, one non-blocking read takes only what has already arrived.
    if (left == 0) {
      n = ReadNow(into);
    } else {
      RETURN_IF_FAILED(SetReceiveTimeout(left));
      n = recv(Fd(), into.data(), into.size(), 0);
    }
    // A shut-down socket reads as closed: tell the interruption apart.
    if (Interrupted()) return InterruptedFailure();
    // n is 0 when the peer has closed. That returns S_OK with *got 0, leaving the caller to judge
    // it.
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      return S_OK;
    }
    // After a signal the loop recomputes the time left, so the whole wait stays within the
    // deadline.
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoFailure("Reading", errno);
    // EAGAIN here means SO_RCVTIMEO expired. Time left after the rounded-up timeout sends the loop
    // round again. The bare VISA_E_TIMEOUT records no description, so it is published with its
    // standard text.
    if (left == 0 || deadline.Passed()) return VISA_E_TIMEOUT;
  }
}

}  // namespace visacom
