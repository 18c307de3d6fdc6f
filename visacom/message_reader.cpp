#include "visacom/message_reader.h"

#include <algorithm>
#include <cstring>

#include "visacom/visa_failure.h"

namespace visacom {
namespace {

// Receives in pieces of at most this size, so a large count allocates only
// as its bytes arrive.
constexpr size_t kReceiveChunk = 64 * 1024;

// How much one read may still receive: while its deadline has not passed, all
// it asks for; once it has, only what had arrived by then (one look at least,
// which also sees a peer that closed). A peer that keeps sending cannot hold
// a read past its deadline, and a read with timeout 0 still takes what is there.
class CReceiveAllowance {
 public:
  CReceiveAllowance(CByteChannel* channel, const CDeadline& deadline) : channel_(channel), deadline_(deadline) {}

  // The most the next receive may take of `want` bytes; 0 ends the read.
  size_t Next(size_t want) {
    if (!late_ && deadline_.Passed()) {
      late_ = true;
      left_ = std::max<size_t>(channel_->Ready(), 1);
    }
    return late_ ? std::min(want, left_) : want;
  }
  void Took(size_t got) {
    if (late_) left_ -= std::min(got, left_);
  }

 private:
  CByteChannel* channel_;
  const CDeadline& deadline_;
  bool late_ = false;
  size_t left_ = 0;
};

}  // namespace

size_t CMessageReader::FindStop(size_t from, size_t count, const ReadStops& stops, HRESULT* status) const {
  const size_t limit = std::min(end_ - start_, count);
  if (from >= limit || !stops.Any()) return 0;
  const BYTE* first = storage_.data() + start_;
  if (stops.end_bit_mask == 0) {
    const void* found = std::memchr(first + from, stops.termination_character, limit - from);
    if (!found) return 0;
    *status = VISA_S_TERMINATION_CHARACTER;
    return static_cast<size_t>(static_cast<const BYTE*>(found) - first) + 1;
  }
  for (size_t i = from; i < limit; ++i) {
    const BYTE b = first[i];
    if (stops.termination_enabled && b == stops.termination_character) {
      *status = VISA_S_TERMINATION_CHARACTER;
      return i + 1;
    }
    if (stops.end_bit_mask != 0 && (b & stops.end_bit_mask) != 0) {
      *status = S_OK;
      return i + 1;
    }
  }
  return 0;
}

void CMessageReader::Take(size_t length, std::vector<BYTE>* out) {
  const BYTE* first = storage_.data() + start_;
  out->insert(out->end(), first, first + length);
  start_ += length;
  if (start_ == end_) DiscardPending();
}

void CMessageReader::ShrinkStorage() {
  const size_t unread = end_ - start_;
  if (storage_.capacity() <= kKeptStorageLimit || unread > kKeptStorageLimit / 2) return;
  std::vector<BYTE> kept(storage_.begin() + static_cast<std::ptrdiff_t>(start_),
                         storage_.begin() + static_cast<std::ptrdiff_t>(end_));
  storage_.swap(kept);
  start_ = 0;
  end_ = unread;
}

HRESULT CMessageReader::ReceiveMore(size_t room, const CDeadline& deadline, size_t* got) {
  if (start_ > 0) {
    std::memmove(storage_.data(), storage_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (storage_.size() < end_ + kReceiveChunk) storage_.resize(end_ + kReceiveChunk);
  const HRESULT hr = channel_->Receive(std::span<BYTE>(storage_).subspan(end_, room), deadline, got);
  end_ += *got;
  return hr;
}

HRESULT CMessageReader::ReadUnstopped(size_t count, const CDeadline& deadline, std::vector<BYTE>* out) {
  const size_t base = out->size();
  Take(std::min(end_ - start_, count), out);
  // Received through one chunk of its own, so that *out grows only by what
  // arrived and is never cleared ahead of the bytes.
  chunk_.resize(kReceiveChunk);
  CReceiveAllowance allowance(channel_, deadline);
  while (out->size() - base < count) {
    const size_t room = allowance.Next(std::min(count - (out->size() - base), kReceiveChunk));
    size_t got = 0;
    const HRESULT hr =
        room == 0 ? VISA_E_TIMEOUT : channel_->Receive(std::span<BYTE>(chunk_).first(room), deadline, &got);
    allowance.Took(got);
    out->insert(out->end(), chunk_.begin(), chunk_.begin() + static_cast<std::ptrdiff_t>(got));
    if (hr == VISA_E_CONNECTION_LOST || (SUCCEEDED(hr) && got == 0)) {
      peer_closed_ = true;
      if (out->size() == base) return Fail(VISA_E_CONNECTION_LOST, L"The peer closed the connection.");
      return S_OK;
    }
    if (FAILED(hr)) {
      // What this read took waits for the next one.
      storage_.assign(out->begin() + static_cast<std::ptrdiff_t>(base), out->end());
      start_ = 0;
      end_ = storage_.size();
      out->resize(base);
      return hr;
    }
  }
  return VISA_S_MAX_COUNT;
}

HRESULT CMessageReader::Read(size_t count, const ReadStops& stops, const CDeadline& deadline,
                             std::vector<BYTE>* out) {
  // Nothing can end the read early: what was kept, then bytes straight to the caller.
  const bool unstopped = !stops.Any() && !peer_closed_ && count > 0;
  const HRESULT hr = unstopped ? ReadUnstopped(count, deadline, out) : ReadStopped(count, stops, deadline, out);
  ShrinkStorage();
  return hr;
}

HRESULT CMessageReader::ReadStopped(size_t count, const ReadStops& stops, const CDeadline& deadline,
                                    std::vector<BYTE>* out) {
  size_t scanned = 0;
  CReceiveAllowance allowance(channel_, deadline);
  for (;;) {
    HRESULT status = S_OK;
    if (const size_t length = FindStop(scanned, count, stops, &status); length > 0) {
      Take(length, out);
      return status;
    }
    const size_t unread = end_ - start_;
    if (unread >= count) {
      Take(count, out);
      return VISA_S_MAX_COUNT;
    }
    scanned = unread;
    if (peer_closed_) {
      if (unread == 0) return Fail(VISA_E_CONNECTION_LOST, L"The peer closed the connection.");
      Take(unread, out);
      return S_OK;
    }
    // A stop or the count will end this read, and the bytes past its end are
    // kept: receive a whole chunk of what has arrived, not just the count's rest.
    const size_t room = allowance.Next(kReceiveChunk);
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
