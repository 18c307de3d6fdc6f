// The connection of an open resource: a file descriptor (a TCP socket or a
// terminal device) that moves bytes under deadlines. The transports derive
// from it for their own sending, settings and clean-up.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>

#include "visacom/deadline.h"

namespace visacom {

// A failed system call of a transport (errno `error`) as a VISA failure: a
// reset, broken or vanished connection is VISA_E_CONNECTION_LOST.
HRESULT IoFailure(const char* what, int error);

class CByteChannel {
 public:
  explicit CByteChannel(int fd) : fd_(fd) {}
  virtual ~CByteChannel();
  CByteChannel(const CByteChannel&) = delete;
  CByteChannel& operator=(const CByteChannel&) = delete;

  // Waits until bytes arrive and reads at most into.size() of them into
  // *got. *got 0 with S_OK means the peer closed the connection.
  // VISA_E_TIMEOUT when nothing came before the deadline; nothing is lost.
  virtual HRESULT Receive(std::span<BYTE> into, const CDeadline& deadline, size_t* got);
  // The bytes that have arrived and wait to be received (0 when unknown).
  virtual size_t Ready();
  // Ends a receive or send that waits on another thread, and fails it and
  // every later one with VISA_E_INVALID_OBJECT: the session is closing. Any
  // thread may call it while the channel lives; the descriptor stays open
  // until the channel is destroyed, after the waiting thread has left.
  virtual void Interrupt();
  // Sends every byte before the deadline; *sent counts what went, also on failure.
  HRESULT Send(std::span<const BYTE> bytes, const CDeadline& deadline, size_t* sent);
  // Drops the input that has arrived, however much it is. Once input was
  // found, here or (input_found) already by the caller, it waits until the
  // connection stays quiet for a moment; with none found it returns at once.
  // S_FALSE when the deadline came first: input still arrived once it had
  // passed, or it cut the quiet wait short. So a peer that keeps sending
  // cannot hold the discard past the deadline, and S_OK means quiet was seen.
  virtual HRESULT DiscardInput(const CDeadline& deadline, bool input_found);
  // Applies a setting of the transport (an attribute with an effect on the
  // connection). The attribute is one of the transport's rows and value has
  // passed the row's checks.
  virtual HRESULT Apply(LONG attribute, ULONG value);
  // What follows the data of a write that ends a message.
  virtual HRESULT SendEnd(const CDeadline& deadline);

 protected:
  int Fd() const { return fd_; }
  bool Interrupted() const { return interrupted_.load(std::memory_order_relaxed); }
  // The failure of an operation that Interrupt ended.
  static HRESULT InterruptedFailure();
  // A descriptor that becomes readable when Interrupt is called, for the
  // waits of a transport that nothing else wakes (-1: none).
  virtual int WakeFd() const { return -1; }
  // Waits for the events on the descriptor, or for Interrupt, until the
  // deadline; S_FALSE when it passed.
  HRESULT WaitFor(short events, const CDeadline& deadline);
  // One send of at most bytes.size() bytes, as write(2) answers, without waiting.
  virtual long SendSome(std::span<const BYTE> bytes) = 0;
  // One read of what has arrived, without waiting, as read(2) answers.
  virtual long ReadNow(std::span<BYTE> into);

 private:
  int fd_;
  std::atomic<bool> interrupted_{false};
  // The last read left the socket empty: the next one waits before it reads,
  // which saves the read that would only say "nothing yet".
  bool drained_ = false;
};

}  // namespace visacom
