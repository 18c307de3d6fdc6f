// How an instrument buffer that is out of step finds its place in the
// instrument's replies again: a marker whose answer is known, and every
// message up to its answer dropped.
#include <chrono>

#include "formattedio/buffer/instr_buffer.h"
#include "platform/white_space.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string_view WithoutLineEndAtEnd(std::string_view text) {
  while (!text.empty() && IsBlankOrLineEnd(text.back())) text.remove_suffix(1);
  return text;
}

// What a raw read may wait of a deadline `timeout` ms after `start`
// (negative: no deadline, passed on as it is).
LONG RemainingMs(Clock::time_point start, LONG timeout) {
  if (timeout < 0) return timeout;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return spent >= timeout ? 0 : static_cast<LONG>(timeout - spent);
}

}  // namespace

HRESULT CInstrBuffer::Resync(std::string_view marker_query, std::string_view marker_reply, LONG timeout,
                             int64_t most_bytes) {
  if (!out_of_step_) return S_OK;
  marker_reply = WithoutLineEndAtEnd(marker_reply);
  if (marker_reply.empty()) {
    out_of_step_ = false;
    return S_OK;
  }
  if (!read_) return reporter_->ReportOutOfMemory(L"The formatted I/O read buffer has no storage.");
  if (!marker_unanswered_) {
    RETURN_IF_FAILED(WriteCore(reinterpret_cast<const BYTE*>(marker_query.data()),
                               static_cast<LONG>(marker_query.size()), nullptr, true, true));
    marker_unanswered_ = true;
  }
  return DropUntilMarkerAnswered(marker_reply, timeout, most_bytes);
}

void CInstrBuffer::CompareWithMarker(std::string_view bytes, std::string_view marker_reply) noexcept {
  for (const char c : bytes) {
    if (marker_differs_) return;
    if (marker_matched_ < marker_reply.size()) {
      marker_differs_ = c != marker_reply[marker_matched_];
      ++marker_matched_;
    } else {
      marker_differs_ = !IsBlankOrLineEnd(c);
    }
  }
}

HRESULT CInstrBuffer::DropUntilMarkerAnswered(std::string_view marker_reply, LONG timeout, int64_t most_bytes) {
  const Clock::time_point start = Clock::now();
  // A message that another read began is no marker's answer; one that an
  // earlier Resync left unfinished goes on being compared.
  const bool at_boundary = available_ == 0 && message_ended_;
  bool in_message = !at_boundary;
  if (!ResyncLeftThisMessage()) {
    marker_matched_ = 0;
    marker_differs_ = in_message;
  }
  resync_left_message_ = false;
  int64_t taken = 0;
  bool read_past_deadline = false;
  for (;;) {
    const std::string_view bytes = BufferedBytes();
    CompareWithMarker(bytes, marker_reply);
    static_cast<void>(SkipBuffered(static_cast<LONG>(bytes.size())));
    if (in_message && message_ended_) {
      const bool answered = !marker_differs_ && marker_matched_ >= marker_reply.size();
      marker_matched_ = 0;
      marker_differs_ = false;
      in_message = false;
      if (answered) {
        marker_unanswered_ = false;
        out_of_step_ = false;
        ClearReadSide();
        return S_OK;
      }
    }
    // A read made after the deadline answers at once, so an instrument that
    // sends faster than its messages are dropped would keep the search going
    // until the byte bound, however slow its line: once that read's bytes
    // have been looked at, it ends here instead.
    if (read_past_deadline) return ReportArrivingPastDeadline();
    const LONG wait = RemainingMs(start, timeout);
    const LONG kept = message_ended_ ? 0 : unread_;
    const HRESULT hr = NoteRawResult(ReadMore(read_capacity_, wait));
    if (FAILED(hr)) {
      // The next Resync goes on with this message where this one stopped.
      resync_left_message_ = in_message;
      resync_left_raw_reads_ = raw_reads_;
      resync_left_pos_ = read_pos_;
      return hr;
    }
    const int64_t got = unread_ - kept;
    in_message = true;
    taken += std::max<int64_t>(got, 1);
    if (taken > most_bytes) return ReportStillArriving(most_bytes);
    read_past_deadline = wait == 0;
  }
}

HRESULT CInstrBuffer::ReportArrivingPastDeadline() {
  return reporter_->ReportIoError(
      L"Earlier replies were still arriving when the timeout ended the search for their end.");
}
