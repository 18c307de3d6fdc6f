/*
 * Implements the simulator client on a raw file descriptor. The factories open a loopback TCP
 * socket or a raw-mode terminal, and yield a client with descriptor -1 on any failure. Reads go
 * through buffered_, which Fill grows by one read once poll reports input. Each Read function
 * fixes one deadline and hands the time left to every Fill, and bytes beyond what it returns stay
 * buffered for the next call.
 */
#include "sim_client_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "sim_instrument/deadline.h"

CSimClient CSimClient::ConnectTcp(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // A command and the query behind it go out at once, as a driver's flushed writes do.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return CSimClient(fd);
  }
  // A refused connection still closes the socket it opened.
  if (fd >= 0) close(fd);
  return CSimClient(-1);
}

CSimClient CSimClient::OpenTerminal(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (fd >= 0 && tcgetattr(fd, &raw) == 0) {
    // Raw mode lets bytes pass unchanged, with no echo or line editing.
    cfmakeraw(&raw);
    if (tcsetattr(fd, TCSANOW, &raw) == 0) return CSimClient(fd);
  }
  if (fd >= 0) close(fd);
  return CSimClient(-1);
}

CSimClient::CSimClient(CSimClient&& other) noexcept
    : fd_(other.fd_), closed_(other.closed_), buffered_(std::move(other.buffered_)) {
  // The source gives up the descriptor so that only one destructor closes it.
  other.fd_ = -1;
}

CSimClient::~CSimClient() {
  if (fd_ >= 0) close(fd_);
}

bool CSimClient::Send(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    const ssize_t written = write(fd_, bytes.data(), bytes.size());
    // An interrupted write is retried; a zero or failed write gives up.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return fd_ >= 0;
}

std::optional<std::string> CSimClient::Query(std::string_view message) {
  if (!Send(std::string(message) + "\n")) return std::nullopt;
  std::optional<std::string> reply = ReadUntil("\r\n");
  // Drops the two bytes of "\r\n" that ReadUntil keeps.
  if (reply) reply->resize(reply->size() - 2);
  return reply;
}

bool CSimClient::Fill(int timeout_ms) {
  pollfd readable{fd_, POLLIN, 0};
  // A timeout or poll error returns false without marking the peer closed; only a read of zero or
  // an error sets closed_.
  if (fd_ < 0 || closed_ || poll(&readable, 1, timeout_ms) <= 0) return false;
  char chunk[65536];
  const ssize_t count = read(fd_, chunk, sizeof chunk);
  if (count <= 0) {
    closed_ = true;
    return false;
  }
  buffered_.append(chunk, static_cast<size_t>(count));
  return true;
}

std::optional<std::string> CSimClient::ReadUntil(std::string_view terminator, int timeout_ms) {
  const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  // A reply that is already buffered is returned at once, without waiting.
  size_t end = buffered_.find(terminator);
  while (end == std::string::npos) {
    if (!Fill(MillisecondsLeft(deadline))) return std::nullopt;
    end = buffered_.find(terminator);
  }
  // With "12\r\nAB" buffered, "12\r\n" is returned and "AB" stays.
  std::string bytes = buffered_.substr(0, end + terminator.size());
  buffered_.erase(0, bytes.size());
  return bytes;
}

std::optional<std::string> CSimClient::ReadExactly(size_t count, int timeout_ms) {
  const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  while (buffered_.size() < count) {
    if (!Fill(MillisecondsLeft(deadline))) return std::nullopt;
  }
  std::string bytes = buffered_.substr(0, count);
  buffered_.erase(0, count);
  return bytes;
}

std::optional<std::string> CSimClient::ReadToClose(int timeout_ms) {
  const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  while (Fill(MillisecondsLeft(deadline))) {
  }
  // When the time runs out with the peer still open, the bytes read stay buffered.
  if (!closed_) return std::nullopt;
  return std::exchange(buffered_, {});
}

// False when bytes are already buffered, when one arrives in time, or when the peer has closed.
bool CSimClient::Quiet(int ms) { return buffered_.empty() && !Fill(ms) && !closed_; }

std::string HexDigits(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The high four bits come first, so byte 0x3A gives "3A".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}
