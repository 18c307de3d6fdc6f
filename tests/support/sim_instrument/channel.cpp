/*
 * Drives one controller line. Serve reads at most one chunk of waiting bytes, copies them to the
 * record descriptor, and TakeInput cuts them into newline-ended messages that the interpreter
 * runs. Each reply goes out through SendLate when the interpreter holds a delay for it, else
 * through SendReply, which shapes it by the fault mode. Both end in WriteAll, which waits on
 * POLLOUT when the non-blocking descriptor is full. pending_ and discarding_ carry a partial
 * message from one Serve call to the next.
 */
#include "channel.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "command_interpreter.h"
#include "stop_signals.h"

namespace {

// Far above any message a driver sends; a longer one is dropped as a command error.
constexpr size_t kMaxMessageLength = size_t{1} << 20;
// One read's worth of input, and also the size of the blank buffer that WriteBlanks reuses.
constexpr size_t kReadChunk = 64 * 1024;
// A chunk size no reply reaches, so WriteAll hands the whole remainder to each write.
constexpr size_t kWholeReply = ~size_t{0};

}  // namespace

CChannel::CChannel(int fd, ChannelKind kind, int record_fd, int write_stall_ms)
    : fd_(fd), kind_(kind), record_fd_(record_fd), write_stall_ms_(write_stall_ms) {}

CChannel::~CChannel() { close(fd_); }

bool CChannel::Serve(CCommandInterpreter& interpreter) {
  char buffer[kReadChunk];
  // Bytes beyond one chunk stay in the descriptor for a later call.
  const ssize_t count = read(fd_, buffer, sizeof buffer);
  if (count == 0) return false;
  // An empty non-blocking read or an interrupted read keeps the line in service; any other error
  // ends it.
  if (count < 0) return errno == EAGAIN || errno == EINTR;
  // Bytes are recorded before they are parsed, so the record also holds over-long and malformed
  // messages.
  Record(buffer, static_cast<size_t>(count));
  return TakeInput(std::string_view(buffer, static_cast<size_t>(count)), interpreter);
}

void CChannel::Record(const char* data, size_t size) const {
  // A failed record write other than an interruption drops the rest of this chunk from the record,
  // and serving goes on.
  while (record_fd_ >= 0 && size > 0) {
    const ssize_t written = write(record_fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

bool CChannel::TakeInput(std::string_view input, CCommandInterpreter& interpreter) {
  while (!input.empty()) {
    const size_t line_end = input.find('\n');
    const std::string_view piece = input.substr(0, line_end);
    // The limit counts the part held from earlier reads plus this piece, so a message spread over
    // many reads is caught too. Example: 20 bytes below the limit already held plus a 30-byte
    // piece is over it, and the message is rejected once.
    if (!discarding_ && pending_.size() + piece.size() > kMaxMessageLength) {
      interpreter.RejectMessage();
      pending_.clear();
      discarding_ = true;
    }
    if (!discarding_) pending_.append(piece);
    // No line end yet: the piece waits in pending_ for the next read.
    if (line_end == std::string_view::npos) return true;
    input.remove_prefix(line_end + 1);
    // The line end of a dropped message only ends discarding; nothing is run for it.
    if (discarding_) {
      discarding_ = false;
      continue;
    }
    const std::optional<std::string_view> reply = interpreter.Execute(pending_);
    pending_.clear();
    // A message with no successful query gets no reply.
    if (!reply) continue;
    // late() describes the reply Execute just returned, so it is read only after that call.
    const auto late = interpreter.late();
    if (!(late ? SendLate(*reply, late->at, late->ms)
               : SendReply(*reply, interpreter.LineEndLength(), interpreter.fault()))) {
      return false;
    }
  }
  return true;
}

bool CChannel::SendReply(std::string_view reply, size_t line_end, FaultMode fault) const {
  bool sent = true;
  switch (fault) {
    case FaultMode::None:
      sent = WriteAll(reply, kWholeReply);
      break;
    case FaultMode::Silent:
      break;
    case FaultMode::Garbage:
      sent = WriteAll(kGarbageReply, kWholeReply);
      break;
    case FaultMode::Split:
      sent = WriteAll(reply, 1);
      break;
    case FaultMode::Close:
      // At least one byte goes even for a short reply: a 1-byte reply sends 1 byte, a 10-byte
      // reply 5.
      sent = WriteAll(reply.substr(0, std::max<size_t>(1, reply.size() / 2)), kWholeReply);
      if (kind_ == ChannelKind::Socket) return false;
      break;
    case FaultMode::RunOn: {
      // The body is the reply without its line end; a 7-byte reply ending in "\r\n" has a 5-byte
      // body, sent before the blanks, with the 2 end bytes after them. The min keeps the body at
      // zero when the reply is shorter than its line end.
      const size_t body = reply.size() - std::min(line_end, reply.size());
      sent = WriteAll(reply.substr(0, body), kWholeReply) && WriteBlanks(kRunOnBytes) &&
             WriteAll(reply.substr(body), kWholeReply);
      break;
    }
  }
  // A terminal whose reader has stopped loses the reply but stays in service.
  return sent || kind_ == ChannelKind::Terminal;
}

bool CChannel::SendLate(std::string_view reply, size_t at, int ms) const {
  const std::string_view first = reply.substr(0, std::min(at, reply.size()));
  if (!WriteAll(first, kWholeReply)) return false;
  // Only a stop signal ends the pause early; the late bytes then never go.
  if (PollUntil(nullptr, 0, ms) < 0) return false;
  return WriteAll(reply.substr(first.size()), kWholeReply);
}

bool CChannel::WriteBlanks(size_t count) const {
  // Built once and reused; the run-on blanks go out in 64 KiB pieces, 64 of them for 4 MiB.
  static const std::string blanks(kReadChunk, ' ');
  while (count > 0) {
    const size_t piece = std::min(count, blanks.size());
    if (!WriteAll(std::string_view(blanks).substr(0, piece), kWholeReply)) return false;
    count -= piece;
  }
  return true;
}

bool CChannel::WriteAll(std::string_view bytes, size_t chunk) const {
  while (!bytes.empty()) {
    // `chunk` caps each write; a chunk of 1 sends one byte per write for FaultMode::Split.
    const ssize_t written = write(fd_, bytes.data(), std::min(chunk, bytes.size()));
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // A write that takes no byte, or an error other than EAGAIN, ends the line.
    if (written == 0 || errno != EAGAIN) return false;
    pollfd writable{fd_, POLLOUT, 0};
    // Waits for room up to write_stall_ms; a result of zero or less gives the reply up.
    if (PollUntil(&writable, 1, write_stall_ms_) <= 0) return false;
  }
  return true;
}
