// The reading side of a connection: what ends a read (termination character,
// END bit, count, the peer closing, the deadline) and the bytes that arrived
// past the end of one read, kept for the next. One reader serves every
// transport.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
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

// The most storage for received bytes a session keeps once a read has taken
// them, so one large read does not keep its memory for the session's life.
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
  // Read in two steps, for a caller that copies the bytes straight to where
  // they go: ends the read as Read does, with the same status, but leaves its
  // *length bytes unread; TakeInto then takes them. Until it does, the reader
  // keeps them and another read sees them first.
  HRESULT ReadLength(size_t count, const ReadStops& stops, const CDeadline& deadline, size_t* length);
  // Copies the first into.size() unread bytes, at most those a ReadLength
  // has just given the length of, into `into` and forgets them.
  void TakeInto(std::span<BYTE> into);
  // Forgets the bytes kept from earlier reads; true when there were any.
  bool DiscardPending() {
    const bool kept = unread_ > 0;
    Drop(unread_);
    return kept;
  }
  // The bytes received and kept for the next read.
  size_t KeptBytes() const { return unread_; }
  // The memory held for received bytes between reads.
  size_t HeldBytes() const { return blocks_.size() * kBlockBytes; }
  // The size of one block of received bytes.
  static constexpr size_t kBlockBytes = 64 * 1024;
  // Every received byte copied since the reader was made: what reads
  // returned. Kept bytes never move, so a read that times out adds nothing.
  size_t CopiedBytes() const { return copied_; }

 private:
  // The unread bytes from `from` on, up to `limit`, that lie in one block.
  std::span<const BYTE> Run(size_t from, size_t limit) const;
  // The length of the message at the front of the unread bytes when one stop ends it
  // within count bytes, scanning from `from`; 0 when none does.
  size_t FindStop(size_t from, size_t count, const ReadStops& stops, HRESULT* status) const;
  // Forgets the first `length` unread bytes; a block that is all read goes back.
  void Drop(size_t length);
  // Drop's freeing of the blocks that are all read, and with nothing unread
  // of all blocks but one.
  [[gnu::noinline]] void FreeReadBlocks();
  // Receives at most `room` bytes of what has arrived after the unread bytes.
  HRESULT ReceiveMore(size_t room, const CDeadline& deadline, size_t* got);

  CByteChannel* channel_;
  // Received bytes, in blocks of kBlockBytes: unread_ bytes from start_ in
  // blocks_.front() on. Every read receives here and copies out only what it
  // returns, so kept bytes never move: a read that times out costs only what
  // it received. A block goes back once it is read; one stays for the next read.
  // A vector: the few blocks a read holds are indexed on every scan and copy,
  // and dropping them from the front moves only a few pointers.
  std::vector<std::unique_ptr<BYTE[]>> blocks_;
  size_t start_ = 0;
  size_t unread_ = 0;
  bool peer_closed_ = false;
  size_t copied_ = 0;
};

}  // namespace visacom
