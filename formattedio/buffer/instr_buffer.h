// CInstrBuffer: the instrument buffer of one I/O session. It moves the
// formatted traffic through the session's ILowLevelIo message by message: the
// read side holds the bytes of the last raw read and whether that read ended
// the instrument's message; the write side collects command bytes and sends
// them when more bytes need the room or a caller flushes.
//
// Read side:
// - A read terminator at the end of a message is hidden from the readers: it
//   stays in the storage (so UngetChar after the last data byte gives that byte
//   back) but is never delivered by the text reads. A terminator split over two
//   raw reads is recognised: while the message goes on, a tail that may begin
//   the terminator is held back until the next raw read shows what it is.
// - A raw read ends at the instrument's END (S_OK), at the termination
//   character (S_TERM_CHAR) or at its count (S_MORE_DATA). Either of the first
//   two ends the message for the text reads; binary data read directly go on
//   past a termination character, which may have been a data byte, but never
//   past END. S_TERM_CHAR is never returned from here.
// - A read that starts with nothing left of an ended message begins the next
//   message; a read that meets the end of the message stops there and never
//   pulls in the next one.
// - GetChar that finds no further byte (the message ended with the raw read it
//   made) stores '\0' and returns S_FALSE: success, message exhausted, no byte.
// - One reply is bounded (SetReplyLimit): every raw read of the current
//   message counts its bytes, whoever asked for them (a text read, a number's
//   blanks, block data, a discard), and once the count has reached the limit
//   the next raw read of that message is refused with message 42 instead. So
//   no read takes more than the limit plus one raw read of a reply that never
//   ends. The count starts again with each message, and after each refusal,
//   so that a later discard may take the rest of a reply that was merely long.
// - Out of step: after a raw read failed (a timeout included), the reply
//   limit refused one, the caller's query failed (MarkOutOfStep) or a drop
//   found input nobody asked for, bytes of earlier replies may still be in the
//   transport or on their way. Only Resync brings the session back in step:
//   it knows from the answers to its markers that nothing asked for earlier
//   can still arrive. A drop that finds nothing, or a wait, never does.
//
// Write side: a full storage is sent without END only when more bytes need the
// room, so a command of exactly the capacity still goes out with terminator and
// END on the closing flush. The "already ends with the write terminator" rule
// looks only at bytes written as text (PutChar, the char* and BSTR forms),
// never at binary data written through the BYTE* and SAFEARRAY forms. A flush
// drops what waited whether or not it was sent: bytes whose send failed never
// go out later, alone or in front of the next command.
//
// Failures are reported through the IErrorReporter (out of memory 20, null
// pointer 22, I/O error 42; refused counts and sizes as E_INVALIDARG) and their
// HRESULT returned; failures of the ILowLevelIo are returned unchanged.
// Every raw call passes kKeepTimeout (the session's current timeout), but for
// DropArrivedInput's, which pass 0: answer at once.
// Not thread-safe: the session uses it under the driver object's lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "contracts/i_error_reporter.h"
#include "contracts/io_buffer.h"
#include "contracts/i_low_level_io.h"

class CInstrBuffer final : public IIoBuffer {
 public:
  static constexpr LONG kDefaultCapacity = 4096;
  // The bound on one reply until SetReplyLimit sets another.
  static constexpr LONG kNoReplyLimit = std::numeric_limits<LONG>::max();

  // io and reporter are not owned and must outlive the buffer. Both sides get
  // kDefaultCapacity bytes; a failed allocation is reported and leaves that side
  // without storage, which then refuses every transfer with message 20.
  CInstrBuffer(ILowLevelIo* io, IErrorReporter* reporter, std::string_view read_terminator,
               std::string_view write_terminator);
  CInstrBuffer(const CInstrBuffer&) = delete;
  CInstrBuffer& operator=(const CInstrBuffer&) = delete;
  // Bytes still waiting to be written are dropped, not sent.
  ~CInstrBuffer() override;

  HRESULT GetChar(char* c) override;
  CInstrBuffer* AsInstrBuffer() noexcept override { return this; }
  HRESULT Read(BSTR* pbstrBuf, LONG count, bool flushToEnd) override;
  HRESULT Read(SAFEARRAY** ppsaBuf, LONG count, bool flushToEnd) override;
  HRESULT Read(char* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) override;
  HRESULT Read(BYTE* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) override;
  HRESULT UngetChar() override;
  // Binary read that a termination character must not cut: the switch is off
  // for the raw read. Buffered bytes come first (a hidden read terminator
  // included, since here it is data); the rest is read straight into pBuf,
  // unless the message ended at END. With nothing left of an ended message,
  // it begins the next message. A termination character that ended a raw read
  // and is delivered here is data: the message has not ended with it.
  HRESULT ReadDirect(BYTE* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) override;
  HRESULT PutChar(char c, bool flush) override;
  HRESULT Write(BSTR text, LONG* pRetCount, bool flush) override;
  HRESULT Write(SAFEARRAY* psa, LONG count, LONG* pRetCount, bool flush) override;
  HRESULT Write(const char* text, LONG* pRetCount, bool flush) override;
  HRESULT Write(const BYTE* pBuf, LONG count, LONG* pRetCount, bool flush) override;
  HRESULT FlushRead() override;
  // Drops every byte that has arrived and not been read. In step: the
  // buffered ones and the rest of an unfinished message as FlushRead does,
  // then the transport is asked whether input is waiting (InputWaiting; one
  // raw read of one byte that answers at once when it cannot tell); input
  // found there was sent unasked, so the session goes out of step and the
  // transport is emptied without waiting (raw reads that answer at once, the
  // termination character off). Out of step with no marker unanswered, the buffer and
  // the transport are emptied likewise; with the marker unanswered nothing is
  // dropped here, since Resync must find its answer. Taking more than
  // most_bytes from the transport is message 42.
  HRESULT DropArrivedInput(int64_t most_bytes);
  // The normal query's drop, which needs no raw read: true when the session
  // is in step, no marker is unanswered, nothing is left of the last message
  // and the transport tells that no input is waiting; the read side is then
  // cleared as a drop clears it. False when any of that is not so, or the
  // transport cannot tell: DropArrivedInput does the whole drop.
  bool QuietInStep();
  bool OutOfStep() const noexcept { return out_of_step_; }
  void MarkOutOfStep() noexcept { out_of_step_ = true; }
  // Out of step, finds the session's place in the instrument's replies: sends
  // marker_query (a query whose answer is known to be marker_reply), unless
  // the marker sent earlier is still unanswered, then reads and drops message
  // after message until the marker has been answered. A message answers a
  // marker when, less blanks and line ends at its end, it is marker_reply
  // less those at its end; it is compared as it comes, never held whole.
  // One deadline, `timeout` milliseconds from the call (negative: none),
  // bounds the whole search: each raw read gets what is left of it, and the
  // bytes of one read made once it has passed are still looked at. A failed
  // read (its timeout once the deadline has passed) is returned and the
  // session stays out of step with its marker unanswered, so a marker
  // answered late is dropped by the next Resync, never taken for a reply. More than
  // most_bytes dropped, or bytes still arriving after the deadline, is
  // message 42, the session out of step. An empty marker_reply finds no place:
  // the session counts as in step (DropArrivedInput has dropped what came).
  // In step, nothing is done.
  HRESULT Resync(std::string_view marker_query, std::string_view marker_reply, LONG timeout, int64_t most_bytes);
  HRESULT FlushWrite(bool sendEnd) override;
  HRESULT SetBufferSize(LONG mask, LONG size) override;
  HRESULT GetReadBufferSize(LONG* size) override;
  HRESULT GetWriteBufferSize(LONG* size) override;
  bool GetSwapBytes() override { return swap_bytes_; }
  void SetSwapBytes(bool swap) override { swap_bytes_ = swap; }

  // Replaces the read terminator; bytes already buffered keep their status.
  void SetReadTerminator(std::string_view terminator);
  // Replaces the write terminator and regrows the write storage to hold it
  // behind a full buffer, keeping the waiting bytes. Reports message 20 when
  // the storage cannot be had.
  HRESULT SetWriteTerminator(std::string_view terminator);
  // The most bytes one reply may bring (at least 1); see the read side above.
  void SetReplyLimit(LONG bytes) noexcept { reply_limit_ = std::max<LONG>(bytes, 1); }

  // For data that the reply announced (a definite-length block), which may
  // hold any byte, once the text reads found the message ended: a read
  // terminator hidden at its end becomes data again. The message still ends
  // with the last of those bytes, the termination character that ended the
  // raw read, until the data take that byte too (TakeUnreadAsData): a block
  // shorter than the terminator leaves the rest of it as the message's end.
  // Returns whether the message has bytes left for ReadDirect to deliver
  // without beginning the next one (false only when END has been reached).
  bool ReopenForData() noexcept;

  // The scanners' fast path: takes one byte that is already buffered, without
  // the checks of a full read. Returns false (and changes nothing) when none is;
  // then the caller falls back to GetChar. *status follows the read convention.
  bool TakeBufferedByte(char* c, HRESULT* status) noexcept {
    if (available_ <= 0) return false;
    *c = static_cast<char>(read_[static_cast<size_t>(read_pos_)]);
    ++read_pos_;
    --unread_;
    --available_;
    if (available_ == 0 && message_ended_) ConsumeHiddenTerminator();
    *status = ReadStatus();
    return true;
  }
  // The bytes that TakeBufferedByte would deliver next, for scanners that
  // look ahead before they consume; SkipBuffered then takes n of them.
  std::string_view BufferedBytes() const noexcept {
    return available_ > 0 ? std::string_view(reinterpret_cast<const char*>(read_.get()) + read_pos_,
                                             static_cast<size_t>(available_))
                          : std::string_view();
  }
  // REQUIRES: n <= BufferedBytes().size(). Returns the read status afterwards.
  HRESULT SkipBuffered(LONG n) noexcept {
    read_pos_ += n;
    unread_ -= n;
    available_ -= n;
    if (available_ == 0 && message_ended_) ConsumeHiddenTerminator();
    return ReadStatus();
  }

 private:
  HRESULT ReadStatus() const noexcept { return available_ > 0 || !message_ended_ ? S_MORE_DATA : S_OK; }
  void ConsumeHiddenTerminator() noexcept { unread_ = 0; }
  HRESULT ReadCore(BYTE* dst, LONG count, LONG* ret_count, bool flush_to_end);
  HRESULT Refill();
  // One raw read of at most `room` more bytes of the current message (the
  // next one after an ended message), with `timeout`; its failure unnoted.
  HRESULT ReadMore(LONG room, LONG timeout);
  // Resync's parts: the comparison of a message's bytes with the marker's
  // answer, and the reading of messages until the marker is answered.
  void CompareWithMarker(std::string_view bytes, std::string_view marker_reply) noexcept;
  HRESULT DropUntilMarkerAnswered(std::string_view marker_reply, LONG timeout, int64_t most_bytes);
  // Whether the message at the read position is one an earlier Resync began
  // and left unfinished, untouched by any read since.
  bool ResyncLeftThisMessage() const noexcept {
    return resync_left_message_ && resync_left_raw_reads_ == raw_reads_ && resync_left_pos_ == read_pos_;
  }
  // In step, after the drop of the buffered bytes: whether the transport has input waiting.
  bool InputArrived();
  HRESULT ReportStillArriving(int64_t most_bytes);
  HRESULT ReportArrivingPastDeadline();
  void TakeAvailable(BYTE* dst, LONG n);
  void ComputeAvailable();
  void ClearReadSide();
  HRESULT AllocateReadSide(LONG size);
  HRESULT AllocateWriteSide(LONG size);
  HRESULT CheckReadArgs(const void* dst, const wchar_t* name, LONG count) {
    return dst && count >= 0 && read_ ? S_OK : RefuseReadArgs(dst, name, count);
  }
  HRESULT RefuseReadArgs(const void* dst, const wchar_t* name, LONG count);
  HRESULT ReadDirectCore(BYTE* dst, LONG count, LONG* ret_count);
  // Runs `body` with the termination character switched off, then puts the
  // switch back; the first failure is the result.
  template <class Body>
  HRESULT WithTermCharOff(Body&& body);
  // Raw reads that answer at once until the transport has nothing more.
  HRESULT DrainTransport(int64_t most_bytes);
  // A raw read's result; a failure leaves the session out of step.
  HRESULT NoteRawResult(HRESULT hr) noexcept {
    if (FAILED(hr)) out_of_step_ = true;
    return hr;
  }
  // Before a raw read of the current message: message 42 once the reply has
  // brought the limit (the count then starts again), else S_OK.
  HRESULT CheckReplyLimit() { return reply_bytes_ < reply_limit_ ? S_OK : RefuseLongReply(); }
  // Message 42 for a reply that has reached the limit; the count starts again.
  HRESULT RefuseLongReply();
  // After a raw read: its bytes join the reply's count. A read that brought
  // nothing counts one, so a transport that claims more data and delivers none
  // meets the limit too.
  void CountReplyBytes(LONG got) noexcept { reply_bytes_ += std::max<LONG>(got, 1); }
  // Delivers n unread bytes, a hidden terminator among them, as binary data.
  // REQUIRES: 0 < n <= unread_.
  void TakeUnreadAsData(BYTE* dst, LONG n);
  // Takes the end of a raw read that succeeded with status hr.
  void NoteRawEnd(HRESULT hr) noexcept {
    message_ended_ = hr != S_MORE_DATA;
    term_char_end_ = hr == S_TERM_CHAR;
  }
  HRESULT WriteCore(const BYTE* src, LONG count, LONG* ret_count, bool flush, bool text);
  HRESULT SendWaiting(bool send_end);
  HRESULT SendWaitingWithoutEnd();
  void DropWaiting();
  bool WaitingEndsWithTerminator() const;
  HRESULT ReportInvalid(std::wstring_view what);

  ILowLevelIo* io_;
  IErrorReporter* reporter_;
  std::unique_ptr<BYTE[]> read_;
  std::unique_ptr<BYTE[]> write_;
  LONG read_capacity_ = 0;
  // The read storage is zero past this many bytes: what clearing must zero.
  LONG read_written_ = 0;
  LONG write_capacity_ = 0;
  // Bytes of the storage not yet consumed, the hidden terminator included.
  LONG unread_ = 0;
  // Bytes the readers may take: unread_ less a hidden or held-back terminator.
  LONG available_ = 0;
  // Length of the read terminator hidden at the end of an ended message (0 when
  // none); UngetChar after the message was exhausted makes it unread again.
  LONG hidden_ = 0;
  LONG read_pos_ = 0;
  LONG write_count_ = 0;
  // Waiting bytes at the end of the write storage that were written as text.
  LONG write_text_tail_ = 0;
  bool message_ended_ = true;
  // The message ended at the termination character, not at END.
  bool term_char_end_ = false;
  // Earlier replies may still arrive (see "Out of step" above).
  bool out_of_step_ = false;
  // Resync sent its marker and has not yet read the answer. One marker at a
  // time: while it is unanswered no other is sent, so its answer, however
  // late, is the one a search waits for.
  bool marker_unanswered_ = false;
  // The marker comparison of the message being read: how much of the answer
  // it matched, whether it differs already, and whether Resync began it.
  size_t marker_matched_ = 0;
  bool marker_differs_ = false;
  bool resync_left_message_ = false;
  // Raw reads made, and where a Resync that stopped mid-message left off.
  uint64_t raw_reads_ = 0;
  uint64_t resync_left_raw_reads_ = 0;
  LONG resync_left_pos_ = 0;
  bool swap_bytes_ = true;
  // Bytes the raw reads of the current message have brought, and their bound.
  int64_t reply_bytes_ = 0;
  LONG reply_limit_ = kNoReplyLimit;
  std::string read_terminator_;
  std::string write_terminator_;
};
