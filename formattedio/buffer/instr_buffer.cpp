#include "formattedio/buffer/instr_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "contracts/keep_timeout.h"
#include "platform/text_encoding.h"

namespace {

std::wstring CapacityDetail(const wchar_t* side, LONG size) {
  return std::wstring(L"Couldn't allocate formatted I/O ") + side + L" buffer with a capacity of " +
         std::to_wstring(size) + L" bytes.";
}

// new[] that reports failure by a null pointer instead of an exception.
std::unique_ptr<BYTE[]> AllocateZeroed(size_t bytes) { return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[bytes]()); }

// Whether the `length` bytes before `end` are the first `length` bytes of
// the terminator. The usual one-byte terminator is compared without a call.
bool EndsWithTerminatorStart(const BYTE* end, std::string_view terminator, LONG length) {
  if (length == 1) return end[-1] == static_cast<BYTE>(terminator[0]);
  return std::memcmp(end - length, terminator.data(), static_cast<size_t>(length)) == 0;
}

}  // namespace

CInstrBuffer::CInstrBuffer(ILowLevelIo* io, IErrorReporter* reporter, std::string_view read_terminator,
                           std::string_view write_terminator)
    : io_(io), reporter_(reporter), read_terminator_(read_terminator), write_terminator_(write_terminator) {
  // Failures are reported and leave that side without storage.
  (void)AllocateReadSide(kDefaultCapacity);
  (void)AllocateWriteSide(kDefaultCapacity);
}

CInstrBuffer::~CInstrBuffer() = default;

HRESULT CInstrBuffer::AllocateReadSide(LONG size) {
  read_.reset();
  read_capacity_ = 0;
  ClearReadSide();
  read_ = AllocateZeroed(static_cast<size_t>(size));
  if (!read_) return reporter_->ReportOutOfMemory(CapacityDetail(L"read", size));
  read_capacity_ = size;
  return S_OK;
}

HRESULT CInstrBuffer::AllocateWriteSide(LONG size) {
  write_.reset();
  write_capacity_ = 0;
  write_count_ = 0;
  write_text_tail_ = 0;
  write_ = AllocateZeroed(static_cast<size_t>(size) + write_terminator_.size());
  if (!write_) return reporter_->ReportOutOfMemory(CapacityDetail(L"write", size));
  write_capacity_ = size;
  return S_OK;
}

void CInstrBuffer::ClearReadSide() {
  // Only bytes that raw reads wrote can be other than zero.
  if (read_ && read_written_ > 0) std::memset(read_.get(), 0, static_cast<size_t>(read_written_));
  read_written_ = 0;
  unread_ = available_ = hidden_ = read_pos_ = 0;
  message_ended_ = true;
  term_char_end_ = false;
  reply_bytes_ = 0;
  resync_left_message_ = false;
}

HRESULT CInstrBuffer::RefuseLongReply() {
  reply_bytes_ = 0;
  out_of_step_ = true;
  return reporter_->ReportIoError(L"The reply did not end within " + std::to_wstring(reply_limit_) + L" bytes.");
}

HRESULT CInstrBuffer::ReportInvalid(std::wstring_view what) { return reporter_->ReportText(E_INVALIDARG, what); }

HRESULT CInstrBuffer::RefuseReadArgs(const void* dst, const wchar_t* name, LONG count) {
  if (!dst) return reporter_->ReportCurrentNullPointer(name, L"");
  if (count < 0) return ReportInvalid(L"The count of bytes to read must not be negative.");
  if (!read_) return reporter_->ReportOutOfMemory(L"The formatted I/O read buffer has no storage.");
  return S_OK;
}

// The readers see the unread bytes less a read terminator: hidden when it ends
// an ended message; held back, as far as it may have begun, while the message
// goes on, since the next raw read decides whether it is data.
void CInstrBuffer::ComputeAvailable() {
  const auto term = static_cast<LONG>(read_terminator_.size());
  const BYTE* end = read_.get() + read_pos_ + unread_;
  hidden_ = 0;
  available_ = unread_;
  if (message_ended_) {
    if (term > 0 && unread_ >= term && EndsWithTerminatorStart(end, read_terminator_, term)) {
      hidden_ = term;
      available_ = unread_ - term;
    }
    if (available_ == 0) ConsumeHiddenTerminator();
    return;
  }
  // Held bytes move to the front before the next raw read, so keep room for it.
  for (LONG k = std::min({term, unread_, read_capacity_ - 1}); k > 0; --k) {
    if (EndsWithTerminatorStart(end, read_terminator_, k)) {
      available_ = unread_ - k;
      return;
    }
  }
}

HRESULT CInstrBuffer::Refill() {
  if (message_ended_) reply_bytes_ = 0;  // this raw read begins the next reply
  RETURN_IF_FAILED(CheckReplyLimit());
  return NoteRawResult(ReadMore(read_capacity_, kKeepTimeout));
}

HRESULT CInstrBuffer::ReadMore(LONG room, LONG timeout) {
  // While the message goes on, the unread bytes are a held-back terminator
  // start that the new bytes must follow; after its end they are stale.
  const LONG keep = message_ended_ ? 0 : unread_;
  if (keep > 0 && read_pos_ > 0) std::memmove(read_.get(), read_.get() + read_pos_, static_cast<size_t>(keep));
  read_pos_ = 0;
  unread_ = keep;
  available_ = 0;
  hidden_ = 0;
  const LONG asked = std::min(room, read_capacity_ - keep);
  LONG got = 0;
  ++raw_reads_;
  const HRESULT hr = io_->LowLevelReadNoPoll(read_.get() + keep, asked, &got, timeout);
  // A failed read may have written anywhere in the room it was given.
  read_written_ = std::max(read_written_, keep + (FAILED(hr) ? asked : std::clamp<LONG>(got, 0, asked)));
  if (FAILED(hr)) return hr;
  CountReplyBytes(got);
  unread_ = keep + std::clamp<LONG>(got, 0, asked);
  NoteRawEnd(hr);
  ComputeAvailable();
  return S_OK;
}

void CInstrBuffer::TakeAvailable(BYTE* dst, LONG n) {
  if (n <= 0) return;
  std::memcpy(dst, read_.get() + read_pos_, static_cast<size_t>(n));
  (void)SkipBuffered(n);
}

HRESULT CInstrBuffer::ReadCore(BYTE* dst, LONG count, LONG* ret_count, bool flush_to_end) {
  LONG total = 0;
  HRESULT hr = S_OK;
  // A read that finds nothing left begins the next message; one that meets the
  // end of the message stops there.
  if (count >= 1 && available_ == 0) hr = Refill();
  while (SUCCEEDED(hr)) {
    const LONG n = std::min(count - total, available_);
    TakeAvailable(dst + total, n);
    total += n;
    if (total == count || message_ended_) break;
    const LONG before = unread_;
    hr = Refill();
    // A transport that claims more data but delivers none must not spin us.
    if (SUCCEEDED(hr) && unread_ == before && available_ == 0) break;
  }
  if (ret_count) *ret_count = total;
  if (FAILED(hr)) return hr;
  if (flush_to_end) return FlushRead();
  return ReadStatus();
}

HRESULT CInstrBuffer::GetChar(char* c) {
  if (!c) return reporter_->ReportCurrentNullPointer(L"pBuf", L"");
  HRESULT status = S_OK;
  if (TakeBufferedByte(c, &status)) return status;
  LONG got = 0;
  const HRESULT hr = Read(c, 1, &got, false);
  if (SUCCEEDED(hr) && got == 0) {
    *c = '\0';
    return S_FALSE;
  }
  return hr;
}

HRESULT CInstrBuffer::Read(char* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) {
  return Read(reinterpret_cast<BYTE*>(pBuf), count, pRetCount, flushToEnd);
}

HRESULT CInstrBuffer::Read(BYTE* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) {
  RETURN_IF_FAILED(CheckReadArgs(pBuf, L"pBuf", count));
  return ReadCore(pBuf, count, pRetCount, flushToEnd);
}

HRESULT CInstrBuffer::UngetChar() {
  if (!read_ || read_pos_ == 0) {
    return reporter_->ReportOutOfMemory(L"Can't push character back into read buffer.  Buffer has not been read from.");
  }
  const bool exhausted = available_ == 0 && message_ended_;
  --read_pos_;
  ++available_;
  unread_ = exhausted ? available_ + hidden_ : unread_ + 1;
  return S_OK;
}

template <class Body>
HRESULT CInstrBuffer::WithTermCharOff(Body&& body) {
  bool term_char_on = false;
  RETURN_IF_FAILED(io_->GetTerminationCharacterEnabled(&term_char_on));
  HRESULT hr = term_char_on ? io_->SetTerminationCharacterEnabled(false) : S_OK;
  if (SUCCEEDED(hr)) hr = body();
  if (term_char_on) {
    const HRESULT restored = io_->SetTerminationCharacterEnabled(true);
    if (FAILED(restored) && SUCCEEDED(hr)) hr = restored;
  }
  return hr;
}

HRESULT CInstrBuffer::ReadDirect(BYTE* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) {
  RETURN_IF_FAILED(CheckReadArgs(pBuf, L"pBuf", count));
  return WithTermCharOff([&] {
    const HRESULT hr = ReadDirectCore(pBuf, count, pRetCount);
    return SUCCEEDED(hr) && flushToEnd ? FlushRead() : hr;
  });
}

bool CInstrBuffer::ReopenForData() noexcept {
  if (available_ > 0 || !message_ended_) return true;
  // Exhausted: a hidden terminator lies at the read position, no longer unread.
  unread_ = available_ = hidden_;
  hidden_ = 0;
  // With bytes back, the message ends at the last of them unless the data take
  // it (TakeUnreadAsData). With none, the termination character that ended
  // the raw read has already gone to the reply, so the message goes on.
  if (available_ == 0 && term_char_end_) message_ended_ = term_char_end_ = false;
  return available_ > 0 || !message_ended_;
}

void CInstrBuffer::TakeUnreadAsData(BYTE* dst, LONG n) {
  std::memcpy(dst, read_.get() + read_pos_, static_cast<size_t>(n));
  read_pos_ += n;
  unread_ -= n;
  if (n > available_) {
    // The hidden terminator was data after all, and so is what is left of it.
    hidden_ = 0;
    available_ = unread_;
  } else {
    available_ -= n;
  }
  if (available_ > 0 || !message_ended_) return;
  // The last byte of the raw read went as data. If it was the termination
  // character, it did not end the message: the real end is still to come.
  if (hidden_ == 0 && term_char_end_) {
    message_ended_ = term_char_end_ = false;
  } else {
    ConsumeHiddenTerminator();
  }
}

HRESULT CInstrBuffer::ReadDirectCore(BYTE* dst, LONG count, LONG* ret_count) {
  // Nothing left of an ended message: this read begins the next one.
  const bool starting = available_ == 0 && message_ended_;
  if (starting) {
    unread_ = hidden_ = 0;
    reply_bytes_ = 0;
  }
  const LONG n = std::min(count, unread_);
  if (n > 0) TakeUnreadAsData(dst, n);
  if (ret_count) *ret_count = n;
  const LONG rest = count - n;
  // Past END the message has no more bytes; a termination character that
  // ended it may have been a data byte, and the switch is off now.
  const bool ended_at_end = message_ended_ && !term_char_end_;
  if (rest <= 0 || (!starting && ended_at_end)) return ReadStatus();
  RETURN_IF_FAILED(CheckReplyLimit());
  LONG got = 0;
  ++raw_reads_;
  const HRESULT hr = NoteRawResult(io_->LowLevelReadNoPoll(dst + n, rest, &got, kKeepTimeout));
  if (FAILED(hr)) return hr;
  CountReplyBytes(got);
  if (ret_count) *ret_count = n + std::clamp<LONG>(got, 0, rest);
  // The storage no longer precedes what the caller holds: nothing to push back.
  read_pos_ = unread_ = available_ = hidden_ = 0;
  NoteRawEnd(hr);
  return ReadStatus();
}

HRESULT CInstrBuffer::FlushRead() {
  HRESULT hr = S_OK;
  if (!message_ended_) {
    do {
      hr = CheckReplyLimit();
      if (FAILED(hr)) break;
      CBstr discarded;
      hr = NoteRawResult(io_->LowLevelReadStringNoPoll(&discarded, 1000, kKeepTimeout));
      if (SUCCEEDED(hr)) CountReplyBytes(static_cast<LONG>(discarded.Length()));
    } while (hr == S_MORE_DATA);
  }
  ClearReadSide();
  return FAILED(hr) ? hr : S_OK;  // the message ended, whichever way
}

HRESULT CInstrBuffer::DropArrivedInput(int64_t most_bytes) {
  if (!read_) return reporter_->ReportOutOfMemory(L"The formatted I/O read buffer has no storage.");
  // Resync reads the answers to its markers among what has arrived.
  if (marker_unanswered_) return S_OK;
  if (!out_of_step_) {
    // The rest of a message that a read left unfinished is on its way: it is
    // discarded to its end; a discard that fails puts the session out of step.
    static_cast<void>(FlushRead());
  }
  if (!out_of_step_) {
    if (!InputArrived()) return S_OK;
    out_of_step_ = true;
  }
  ClearReadSide();
  const HRESULT hr = WithTermCharOff([&] { return DrainTransport(most_bytes); });
  ClearReadSide();
  return hr;
}

bool CInstrBuffer::InputArrived() {
  bool waiting = false;
  if (SUCCEEDED(io_->InputWaiting(&waiting))) return waiting;
  // One byte, at once, from a transport that cannot tell: on a session in
  // step nothing has arrived, and the read fails.
  constexpr LONG kAnswerAtOnce = 0;
  return SUCCEEDED(ReadMore(1, kAnswerAtOnce));
}

bool CInstrBuffer::QuietInStep() {
  if (!read_ || out_of_step_ || marker_unanswered_ || !message_ended_ || available_ > 0) return false;
  bool waiting = true;
  if (FAILED(io_->InputWaiting(&waiting)) || waiting) return false;
  ClearReadSide();
  return true;
}

HRESULT CInstrBuffer::DrainTransport(int64_t most_bytes) {
  // A read that asks for more than has arrived fails at once, and a transport
  // may keep what it found for the next read: so a failed read is tried again
  // with half the count, down to one byte, before the transport counts as empty.
  constexpr LONG kAnswerAtOnce = 0;
  LONG count = read_capacity_;
  for (int64_t taken = 0; taken < most_bytes;) {
    LONG got = 0;
    const HRESULT hr = io_->LowLevelReadNoPoll(read_.get(), count, &got, kAnswerAtOnce);
    read_written_ = read_capacity_;  // a read, failed or not, may have written anywhere
    if (FAILED(hr) && count == 1) return S_OK;
    // After a read that was answered the count grows again, so an instrument
    // that keeps sending is drained in whole buffers, never a byte a read.
    count = FAILED(hr) ? count / 2 : std::min<LONG>(count * 2, read_capacity_);
    // A read that brought nothing counts one, so the bound also ends a
    // transport that claims data and delivers none.
    taken += std::max<LONG>(SUCCEEDED(hr) ? got : 0, 1);
  }
  return ReportStillArriving(most_bytes);
}

HRESULT CInstrBuffer::ReportStillArriving(int64_t most_bytes) {
  return reporter_->ReportIoError(L"Earlier replies were still arriving after " + std::to_wstring(most_bytes) +
                                  L" bytes had been dropped.");
}

HRESULT CInstrBuffer::SetBufferSize(LONG mask, LONG size) {
  if (mask < 0 || mask > 2) return S_OK;
  if (size < 1) return ReportInvalid(L"The formatted I/O buffer size must be at least 1 byte.");
  if (mask != 1) {
    RETURN_IF_FAILED(FlushRead());
    RETURN_IF_FAILED(AllocateReadSide(size));
  }
  if (mask != 0) {
    RETURN_IF_FAILED(FlushWrite(true));
    RETURN_IF_FAILED(AllocateWriteSide(size));
  }
  return S_OK;
}

HRESULT CInstrBuffer::GetReadBufferSize(LONG* size) {
  if (!size) return E_POINTER;
  *size = read_capacity_;
  return S_OK;
}

HRESULT CInstrBuffer::GetWriteBufferSize(LONG* size) {
  if (!size) return E_POINTER;
  *size = write_capacity_;
  return S_OK;
}

void CInstrBuffer::SetReadTerminator(std::string_view terminator) { read_terminator_.assign(terminator); }
