// The reading side of a connection: what ends a read (termination character,
// END bit, count, the peer closing, the deadline) and the bytes that arrived
// past the end of one read, kept for the next. One reader serves every
// transport.
#pragma once

#include <cstddef>
#include <vector>

#include "visacom/byte_channel.h"

namespace visacom {

// What ends a read besides its count, read afresh for every read, so a change
// applies to bytes already received.
struct ReadStops {
  bool termination_enabled = false;
  BYTE termination_character = '\n';
  BYTE end_bit_mask = 0;  // a byte with this bit ends the message (0: none)
  bool Any() const { return termination_enabled || end_bit_mask != 0; }
};

// Storage above this size is given back once a read has taken most of what it
// held, so one large read does not keep its memory for the session's life.
inline constexpr size_t kKeptStorageLimit = size_t{1} << 20;

class CMessageReader {
 public:
  explicit CMessageReader(CByteChannel* channel) : channel_(channel) {}

  // Appends at most count bytes to *out. Returns VISA_S_TERMINATION_CHARACTER
  // after the termination character, S_OK after an END byte or the end of a
  // message the peer closed, VISA_S_MAX_COUNT with count bytes. The deadline
  // bounds the whole read: once it has passed, the read takes only what had
  // arrived by then, without waiting. A timeout keeps what arrived for the
  // next read; a read after the closed message is VISA_E_CONNECTION_LOST.
  HRESULT Read(size_t count, const ReadStops& stops, const CDeadline& deadline, std::vector<BYTE>* out);
  // Forgets the bytes kept from earlier reads.
  void DiscardPending() { start_ = end_ = 0; }
  // The memory held for received bytes between reads.
  size_t HeldBytes() const { return storage_.capacity() + chunk_.capacity(); }

 private:
  // The length of the message at the front of the unread bytes when one stop ends it
  // within count bytes, scanning from `from`; 0 when none does.
  size_t FindStop(size_t from, size_t count, const ReadStops& stops, HRESULT* status) const;
  void Take(size_t length, std::vector<BYTE>* out);
  // Receives at most `room` bytes of what has arrived after the unread bytes.
  HRESULT ReceiveMore(size_t room, const CDeadline& deadline, size_t* got);
  // A read that a stop, the count or the peer ends, in the kept bytes.
  HRESULT ReadStopped(size_t count, const ReadStops& stops, const CDeadline& deadline, std::vector<BYTE>* out);
  // A read that only its count or the peer ends: the kept bytes, then the
  // rest received straight into *out.
  HRESULT ReadUnstopped(size_t count, const CDeadline& deadline, std::vector<BYTE>* out);
  // Gives large storage back once few unread bytes are left in it.
  void ShrinkStorage();

  CByteChannel* channel_;
  // Received bytes: storage_[start_, end_) are unread. A read that stops often
  // (a termination character in binary data) only moves start_; the unread
  // bytes move to the front when more must be received. Receiving never
  // clears memory the storage already has; it is only given back above
  // kKeptStorageLimit.
  std::vector<BYTE> storage_;
  size_t start_ = 0;
  size_t end_ = 0;
  std::vector<BYTE> chunk_;  // where a read that nothing stops receives
  bool peer_closed_ = false;
};

}  // namespace visacom
