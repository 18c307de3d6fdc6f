// CSimClient: the controller side of a test against vq_sim_instrument, over a
// loopback TCP connection or the pseudo-terminal's slave. Every wait is bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kReplyWaitMs = 10000;

// The bytes as pairs of upper-case hexadecimal digits, as the load's
// "SIM:ANSWER" and "SIM:DATA?" take them.
std::string HexDigits(std::string_view bytes);

class CSimClient {
 public:
  // A connection to 127.0.0.1:port; connected() is false when it was refused.
  static CSimClient ConnectTcp(uint16_t port);
  // The pseudo-terminal's slave at `path`, in raw mode.
  static CSimClient OpenTerminal(const std::string& path);

  CSimClient(CSimClient&& other) noexcept;
  CSimClient& operator=(CSimClient&&) = delete;
  ~CSimClient();

  bool connected() const { return fd_ >= 0; }

  bool Send(std::string_view bytes);
  // Sends `message` and its line end, and reads the reply up to "\r\n"
  // (returned without it); nothing when no whole reply came in time.
  std::optional<std::string> Query(std::string_view message);
  // The bytes up to and including `terminator`; nothing when the peer closed
  // or the time ran out first.
  std::optional<std::string> ReadUntil(std::string_view terminator, int timeout_ms = kReplyWaitMs);
  // Exactly `count` bytes, or nothing.
  std::optional<std::string> ReadExactly(size_t count, int timeout_ms = kReplyWaitMs);
  // Everything that comes until the peer closes; nothing when it stays open.
  std::optional<std::string> ReadToClose(int timeout_ms = kReplyWaitMs);
  // True when no byte came within `ms`.
  bool Quiet(int ms);

 private:
  explicit CSimClient(int fd) : fd_(fd) {}
  // Reads once more into buffered_; false on timeout, error or close (closed_ set).
  bool Fill(int timeout_ms);

  int fd_ = -1;
  bool closed_ = false;
  std::string buffered_;
};
