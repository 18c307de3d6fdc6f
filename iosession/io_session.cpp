// The session core: open and close, terminators, swap flag, buffer sizes,
// flushes, the status poll and the polling forms of ILowLevelIo.
#include "iosession/io_session.h"

#include <new>

#include "iosession/not_open.h"
#include "iosession/timeout_scope.h"
#include "platform/error_info.h"
#include "platform/text_encoding.h"

CIoSession::~CIoSession() = default;

HRESULT CIoSession::ConfigureTermination() { return S_OK; }

HRESULT CIoSession::RefuseNotOpen() { return ::CheckOpen(false, reporter_); }

HRESULT CIoSession::Initialize(const std::wstring&, IInstrErrorPoller* poller, IErrorReporter* reporter,
                               IEnumFormatter* enum_formatter) {
  if (!poller || !reporter || !enum_formatter) return E_POINTER;
  const std::string read_terminator = WideToNarrow(read_terminator_);
  const std::string write_terminator = WideToNarrow(write_terminator_);
  buffer_.reset();
  buffer_.reset(new (std::nothrow) CInstrBuffer(this, reporter, read_terminator, write_terminator));
  if (!buffer_) return reporter->ReportOutOfMemory(L"Failed to create the formatted I/O read and write buffers.");
  buffer_->SetReplyLimit(max_reply_bytes_);
  poller_ = poller;
  reporter_ = reporter;
  enum_formatter_ = enum_formatter;
  return S_OK;
}

HRESULT CIoSession::Close() {
  buffer_.reset();
  poller_ = nullptr;
  reporter_ = nullptr;
  enum_formatter_ = nullptr;
  return S_OK;
}

std::wstring CIoSession::GetReadTerminator() { return read_terminator_; }
std::wstring CIoSession::GetWriteTerminator() { return write_terminator_; }

void CIoSession::SetReadTerminator(const std::wstring& text) {
  read_terminator_ = text;
  if (buffer_) buffer_->SetReadTerminator(WideToNarrow(text));
}

void CIoSession::SetWriteTerminator(const std::wstring& text) {
  write_terminator_ = text;
  // A storage failure has been reported by the buffer; the caller sees it only
  // in the thread's error information.
  if (buffer_) static_cast<void>(buffer_->SetWriteTerminator(WideToNarrow(text)));
}

bool CIoSession::GetSwapBytes() { return buffer_ ? buffer_->GetSwapBytes() : true; }

void CIoSession::SetSwapBytes(bool swap) {
  if (buffer_) buffer_->SetSwapBytes(swap);
}

HRESULT CIoSession::SetBufferSize(LONG mask, LONG size) {
  RETURN_IF_FAILED(CheckOpen());
  return buffer_->SetBufferSize(mask, size);
}

HRESULT CIoSession::GetReadBufferSize(LONG* size) {
  RETURN_IF_FAILED(CheckOpen());
  return buffer_->GetReadBufferSize(size);
}

HRESULT CIoSession::GetWriteBufferSize(LONG* size) {
  RETURN_IF_FAILED(CheckOpen());
  return buffer_->GetWriteBufferSize(size);
}

HRESULT CIoSession::FlushWrite(bool send_end, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  CTimeoutScope scope(*this, timeout);
  return buffer_->FlushWrite(send_end);
}

HRESULT CIoSession::FlushRead(LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  CTimeoutScope scope(*this, timeout);
  return buffer_->FlushRead();
}

// A normal query's look needs no raw read and touches no error information.
// Any other search makes reads that answer at once and fail in the transport
// whenever nothing has arrived, which leaves the transport's error
// information (a timeout) on the thread. A search that succeeds puts back
// what the thread held before, so a later failure that brings no text of its
// own, such as a reply that does not parse, is never described as that timeout.
HRESULT CIoSession::FindReplyPlace(std::wstring_view marker_query, std::wstring_view marker_reply, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  if (buffer_->QuietInStep()) return S_OK;
  ComPtr<IErrorInfo> held;
  static_cast<void>(GetErrorInfo(0, held.ReleaseAndGetAddressOf()));
  const HRESULT hr = SearchReplyPlace(marker_query, marker_reply, timeout);
  if (SUCCEEDED(hr)) SetErrorInfo(0, held.Get());
  return hr;
}

HRESULT CIoSession::SearchReplyPlace(std::wstring_view marker_query, std::wstring_view marker_reply, LONG timeout) {
  RETURN_IF_FAILED(buffer_->DropArrivedInput(kMaxReplyBytes));
  if (!buffer_->OutOfStep()) return S_OK;
  LONG milliseconds = timeout;
  if (timeout <= kKeepTimeout) RETURN_IF_FAILED(GetTimeout(&milliseconds));
  return buffer_->Resync(WideToNarrow(marker_query), WideToNarrow(marker_reply), milliseconds, kMaxReplyBytes);
}

void CIoSession::MarkOutOfStep() {
  if (buffer_) buffer_->MarkOutOfStep();
}

void CIoSession::SetMaxReplyBytes(LONG bytes) {
  max_reply_bytes_ = bytes;
  if (buffer_) buffer_->SetReplyLimit(bytes);
}

HRESULT CIoSession::PollInstrumentStatus() {
  RETURN_IF_FAILED(CheckOpen());
  return poller_ ? poller_->PollInstrumentErrors() : S_OK;
}

template <class NoPoll>
HRESULT CIoSession::LowLevelPolled(NoPoll&& no_poll) {
  RETURN_IF_FAILED(CheckOpen());
  return PollAfter(no_poll(), true, *this);
}

#define VQ_IOSESSION_LOW_LEVEL_POLLED_FORM(Name, Params, Args, PollWhen) \
  HRESULT CIoSession::Name Params {                                     \
    return LowLevelPolled([&] { return Name##NoPoll Args; });           \
  }
#define VQ_IOSESSION_LOW_LEVEL_POLLED_FAMILY(Family, Forms) Forms(VQ_IOSESSION_LOW_LEVEL_POLLED_FORM, Family)
VQ_LOW_LEVEL_IO_POLLED_FAMILIES(VQ_IOSESSION_LOW_LEVEL_POLLED_FAMILY)
