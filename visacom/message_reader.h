// The reading side of a connection: what ends a read (termination character,
// END bit, count, the peer closing) and the bytes that arrived past the end of
// one read, kept for the next. One reader serves every transport.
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

class CMessageReader {
 public:
  explicit CMessageReader(CByteChannel* channel) : channel_(channel) {}

  // Appends at most count bytes to *out. Returns VISA_S_TERMINATION_CHARACTER
  // after the termination character, S_OK after an END byte or the end of a
  // message the peer closed, VISA_S_MAX_COUNT with count bytes. A timeout
  // keeps what arrived for the next read; a read after the closed message is
  // VISA_E_CONNECTION_LOST.
  HRESULT Read(size_t count, const ReadStops& stops, const CDeadline& deadline, std::vector<BYTE>* out);
  // Forgets the bytes kept from earlier reads.
  void DiscardPending() { start_ = end_ = 0; }

 private:
  // The length of the message at the front of the unread bytes when one stop ends it
  // within count bytes, scanning from `from`; 0 when none does.
  size_t FindStop(size_t from, size_t count, const ReadStops& stops, HRESULT* status) const;
  void Take(size_t length, std::vector<BYTE>* out);
  // Receives what has arrived, up to one chunk, after the unread bytes.
  HRESULT ReceiveMore(const CDeadline& deadline, size_t* got);
  // A read that only its count or the peer ends: the kept bytes, then the
  // rest received straight into *out.
  HRESULT ReadUnstopped(size_t count, const CDeadline& deadline, std::vector<BYTE>* out);

  CByteChannel* channel_;
  // Received bytes: storage_[start_, end_) are unread. A read that stops often
  // (a termination character in binary data) only moves start_; the unread
  // bytes move to the front when more must be received. The storage only
  // grows, so receiving never clears memory it already has.
  std::vector<BYTE> storage_;
  size_t start_ = 0;
  size_t end_ = 0;
  std::vector<BYTE> chunk_;  // where a read that nothing stops receives
  bool peer_closed_ = false;
};

}  // namespace visacom
