#include "visacom/byte_channel.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/text_encoding.h"
#include "visacom/visa_failure.h"

namespace visacom {
namespace {

// How long a connection that brought input stays quiet before the input
// counts as ended: long enough for a peer that keeps sending to go on, short
// enough to add little to an exchange that finds input left over.
constexpr LONG kQuietMilliseconds = 20;

}  // namespace

HRESULT IoFailure(const char* what, int error) {
  const HRESULT hr = error == ECONNRESET || error == EPIPE || error == EIO || error == ENXIO
                         ? VISA_E_CONNECTION_LOST
                         : VISA_E_IO;
  return Fail(hr, NarrowToWide(std::string(what) + " failed: " + std::strerror(error) + "."));
}

CByteChannel::~CByteChannel() {
  if (fd_ >= 0) close(fd_);
}

HRESULT CByteChannel::InterruptedFailure() {
  return Fail(VISA_E_INVALID_OBJECT, L"The session was closed while the operation waited.");
}

void CByteChannel::Interrupt() { interrupted_.store(true); }

HRESULT CByteChannel::WaitFor(short events, const CDeadline& deadline) {
  for (;;) {
    pollfd entries[] = {{fd_, events, 0}, {WakeFd(), POLLIN, 0}};
    const int ready = poll(entries, 2, deadline.PollMilliseconds());
    if (Interrupted()) return InterruptedFailure();
    if (ready > 0) return S_OK;
    if (ready == 0) return S_FALSE;
    if (errno != EINTR) return IoFailure("poll", errno);
  }
}

size_t CByteChannel::Ready() {
  int queued = 0;
  return ioctl(fd_, FIONREAD, &queued) == 0 && queued > 0 ? static_cast<size_t>(queued) : 0;
}

HRESULT CByteChannel::Receive(std::span<BYTE> into, const CDeadline& deadline, size_t* got) {
  *got = 0;
  bool wait_first = drained_;
  for (;;) {
    if (Interrupted()) return InterruptedFailure();
    if (wait_first) {
      const HRESULT waited = WaitFor(POLLIN, deadline);
      RETURN_IF_FAILED(waited);
      if (waited == S_FALSE) return VISA_E_TIMEOUT;
    }
    const long n = ReadNow(into);
    if (n >= 0) {
      *got = static_cast<size_t>(n);
      drained_ = *got < into.size();
      return S_OK;
    }
    if (errno == EINTR) {
      wait_first = false;
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoFailure("Reading", errno);
    wait_first = true;
  }
}

HRESULT CByteChannel::Send(std::span<const BYTE> bytes, const CDeadline& deadline, size_t* sent) {
  *sent = 0;
  while (*sent < bytes.size()) {
    if (Interrupted()) return InterruptedFailure();
    const long n = SendSome(bytes.subspan(*sent));
    if (n >= 0) {
      *sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    // Close shuts a socket down, which fails a send under way: that send was
    // ended by the close, not by the connection.
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return Interrupted() ? InterruptedFailure() : IoFailure("Writing", errno);
    }
    const HRESULT waited = WaitFor(POLLOUT, deadline);
    RETURN_IF_FAILED(waited);
    if (waited == S_FALSE) return VISA_E_TIMEOUT;
  }
  return S_OK;
}

HRESULT CByteChannel::DiscardInput(const CDeadline& deadline, bool input_found) {
  BYTE scrap[16 * 1024];
  bool dropped = input_found;
  for (;;) {
    if (Interrupted()) return InterruptedFailure();
    const long n = ReadNow(scrap);
    if (n > 0) {
      if (deadline.Passed()) return S_FALSE;
      dropped = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Closed, or a failure that the next receive reports; or nothing came at all.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !dropped) return S_OK;
    // Input came: it has ended only once the connection stays quiet a while.
    // A quiet wait that the deadline cuts short has not seen that.
    const CDeadline quiet = CDeadline::After(kQuietMilliseconds);
    const bool cut_short = !deadline.Infinite() && deadline.At() < quiet.At();
    const HRESULT waited = WaitFor(POLLIN, cut_short ? deadline : quiet);
    RETURN_IF_FAILED(waited);
    if (waited == S_FALSE) return cut_short ? S_FALSE : S_OK;
  }
}

long CByteChannel::ReadNow(std::span<BYTE> into) { return read(fd_, into.data(), into.size()); }

HRESULT CByteChannel::Apply(LONG /*attribute*/, ULONG /*value*/) { return S_OK; }

HRESULT CByteChannel::SendEnd(const CDeadline& /*deadline*/) { return S_OK; }

}  // namespace visacom
