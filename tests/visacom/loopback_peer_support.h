// A peer on 127.0.0.1 (or ::1) that the tests start themselves: it listens on
// a free port, accepts the component's connections and sends and receives
// bytes. Every wait is bounded by a timeout.
#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

enum class LoopbackFamily { IPv4, IPv6 };

// Whether the machine has the IPv6 loopback address ::1.
bool HasIpv6Loopback();

class LoopbackPeer {
 public:
  explicit LoopbackPeer(LoopbackFamily family = LoopbackFamily::IPv4);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int Port() const { return port_; }
  // "TCPIP0::127.0.0.1::<port>::SOCKET" ("[::1]" for IPv6).
  std::wstring ResourceName() const;

  // Accepts the next connection; returns its index (or -1 after the timeout).
  int Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Sends on the connection (the last accepted by default). Throws when the
  // component has not taken every byte before the timeout, so a peer that
  // sends more than the connection holds never waits for a read that ended.
  void Send(const std::string& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(10),
            int connection = -1);
  // Waits until the component's side has acknowledged every byte sent, so
  // that they wait in its socket; false when the timeout passed first.
  bool WaitUntilDelivered(std::chrono::milliseconds timeout = std::chrono::seconds(5), int connection = -1);
  // Receives until `count` bytes came, or the timeout passed.
  std::string Receive(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5), int connection = -1);
  // True when the component closed the connection before the timeout.
  bool SeesClose(std::chrono::milliseconds timeout = std::chrono::seconds(5), int connection = -1);
  void CloseConnection(int connection = -1);
  // Sends the counting pattern PatternByte(0), PatternByte(1), ... on the last
  // connection as fast as the component takes it, until `stop` is set or
  // `time_limit` has passed; returns the count sent. Sets *held_back once the
  // connection is full: the component has more waiting than it read.
  size_t StreamPattern(const std::atomic<bool>& stop, std::atomic<bool>* held_back, std::chrono::seconds time_limit);
  static char PatternByte(size_t index) { return static_cast<char>(index % 251); }

 private:
  int Fd(int connection) const;

  LoopbackFamily family_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> connections_;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedLoopbackPort();

// The peer's counting pattern streamed without pause on its last connection,
// from a thread of its own, until Stop (at the latest after 60 s). The
// constructor returns once the connection is full, so bytes wait all along.
class PatternStream {
 public:
  explicit PatternStream(LoopbackPeer& peer);
  ~PatternStream() { (void)Stop(); }
  PatternStream(const PatternStream&) = delete;
  PatternStream& operator=(const PatternStream&) = delete;

  // False when the connection never filled within 10 s.
  bool HeldBack() const { return held_back_.load(); }
  // Ends the stream; the count of pattern bytes sent.
  size_t Stop();

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> held_back_{false};
  std::future<size_t> streamed_;
  size_t sent_ = 0;
};
