#include "visacom/message_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "visacom/visa_failure.h"

namespace visacom {
namespace {

// Received bytes are kept in blocks of this size: a read receives at most
// the rest of one block at a time, so a large count allocates only as its
// bytes arrive, and kept bytes never move.
constexpr size_t kBlock = CMessageReader::kBlockBytes;

// The length up to and including the first byte of run that a stop ends the
// message with; 0 when none does.
size_t FindStopIn(std::span<const BYTE> run, const ReadStops& stops, HRESULT* status) {
  if (stops.end_bit_mask == 0) {
    const void* found = std::memchr(run.data(), stops.termination_character, run.size());
    if (!found) return 0;
    *status = VISA_S_TERMINATION_CHARACTER;
    return static_cast<size_t>(static_cast<const BYTE*>(found) - run.data()) + 1;
  }
  for (size_t i = 0; i < run.size(); ++i) {
    const BYTE b = run[i];
    if (stops.termination_enabled && b == stops.termination_character) {
      *status = VISA_S_TERMINATION_CHARACTER;
      return i + 1;
    }
    if ((b & stops.end_bit_mask) != 0) {
      *status = S_OK;
      return i + 1;
    }
  }
  return 0;
}

// How much one read may still receive: while its deadline has not passed, all
// it asks for; once it has, only what had arrived by then (one look at least,
// which also sees a peer that closed). A peer that keeps sending cannot hold
// a read past its deadline, and a read with timeout 0 still takes what is there.
// The first look past the deadline asks for one byte; only when one came is the
// channel asked how many more are queued behind it. So a look at a channel
// with nothing queued, the common read with timeout 0, costs one receive.
class CReceiveAllowance {
 public:
  CReceiveAllowance(CByteChannel* channel, const CDeadline& deadline) : channel_(channel), deadline_(deadline) {}

  // The most the next receive may take of `want` bytes; 0 ends the read.
  size_t Next(size_t want) {
    if (!late_ && deadline_.Passed()) {
      late_ = true;
      left_ = 1;
    }
    return late_ ? std::min(want, left_) : want;
  }
  void Took(size_t got) {
    if (!late_) return;
    left_ -= std::min(got, left_);
    if (!sized_ && got > 0) {
      sized_ = true;
      left_ = channel_->Ready();
    }
  }

 private:
  CByteChannel* channel_;
  const CDeadline& deadline_;
  bool late_ = false;
  bool sized_ = false;
  size_t left_ = 0;
};

}  // namespace

std::span<const BYTE> CMessageReader::Run(size_t from, size_t limit) const {
  const size_t at = start_ + from;
  const size_t offset = at % kBlock;
  return {blocks_[at / kBlock].get() + offset, std::min(kBlock - offset, limit - from)};
}

size_t CMessageReader::FindStop(size_t from, size_t count, const ReadStops& stops, HRESULT* status) const {
  const size_t limit = std::min(unread_, count);
  if (!stops.Any()) return 0;
  while (from < limit) {
    const std::span<const BYTE> run = Run(from, limit);
    if (const size_t length = FindStopIn(run, stops, status); length > 0) return from + length;
    from += run.size();
  }
  return 0;
}

void CMessageReader::TakeInto(std::span<BYTE> into) {
  for (size_t taken = 0; taken < into.size();) {
    const std::span<const BYTE> run = Run(taken, into.size());
    std::memcpy(into.data() + taken, run.data(), run.size());
    taken += run.size();
  }
  copied_ += into.size();
  Drop(into.size());
}

void CMessageReader::Drop(size_t length) {
  start_ += length;
  unread_ -= length;
  // A short reply stays within one block: freeing blocks is out of its way.
  if (start_ >= kBlock || (unread_ == 0 && blocks_.size() > 1)) FreeReadBlocks();
  // Nothing left unread: the next read starts at the front of the block kept.
  if (unread_ == 0) start_ = 0;
}

void CMessageReader::FreeReadBlocks() {
  const size_t read_blocks = start_ / kBlock;
  blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(read_blocks));
  start_ %= kBlock;
  // Nothing left unread: one block stays for the next read.
  if (unread_ == 0 && blocks_.size() > 1) blocks_.resize(1);
}

HRESULT CMessageReader::ReceiveMore(size_t room, const CDeadline& deadline, size_t* got) {
  const size_t tail = start_ + unread_;
  if (tail == blocks_.size() * kBlock) blocks_.push_back(std::make_unique_for_overwrite<BYTE[]>(kBlock));
  const size_t offset = tail % kBlock;
  const std::span<BYTE> into(blocks_[tail / kBlock].get() + offset, std::min(room, kBlock - offset));
  const HRESULT hr = channel_->Receive(into, deadline, got);
  unread_ += *got;
  return hr;
}

HRESULT CMessageReader::Read(size_t count, const ReadStops& stops, const CDeadline& deadline,
                             std::vector<BYTE>* out) {
  size_t length = 0;
  const HRESULT hr = ReadLength(count, stops, deadline, &length);
  RETURN_IF_FAILED(hr);
  const size_t before = out->size();
  out->resize(before + length);
  TakeInto(std::span<BYTE>(*out).subspan(before));
  return hr;
}

HRESULT CMessageReader::ReadLength(size_t count, const ReadStops& stops, const CDeadline& deadline,
                                   size_t* length) {
  size_t scanned = 0;
  CReceiveAllowance allowance(channel_, deadline);
  for (;;) {
    const size_t unread = unread_;
    // Only bytes not yet scanned can hold a stop.
    HRESULT status = S_OK;
    if (const size_t stop = scanned < unread ? FindStop(scanned, count, stops, &status) : 0; stop > 0) {
      *length = stop;
      return status;
    }
    if (unread >= count) {
      *length = count;
      return VISA_S_MAX_COUNT;
    }
    scanned = unread;
    if (peer_closed_) {
      if (unread == 0) return Fail(VISA_E_CONNECTION_LOST, L"The peer closed the connection.");
      *length = unread;
      return S_OK;
    }
    // A stop or the count will end this read, and the bytes past its end are
    // kept: receive the rest of a block of what has arrived, not just the
    // count's rest. A timeout leaves every byte where it is, for the next read.
    const size_t room = allowance.Next(kBlock);
    if (room == 0) return VISA_E_TIMEOUT;
    size_t got = 0;
    const HRESULT hr = ReceiveMore(room, deadline, &got);
    allowance.Took(got);
    if (hr == VISA_E_CONNECTION_LOST || (SUCCEEDED(hr) && got == 0)) {
      peer_closed_ = true;
    } else {
      RETURN_IF_FAILED(hr);
    }
  }
}

}  // namespace visacom
