// The formatted operations: the printf and scanf engines over the session's
// instrument buffer with the session's enumeration formatter. The V forms
// advance the caller's list in place, so a query's read format continues
// after its write format's arguments.
#include "formattedio/formatted_io.h"
#include "iosession/io_session.h"
#include "iosession/timeout_scope.h"

// Print and Scan neither check that the session is open nor apply a timeout; their callers do
// both. Because the cursor wraps the caller's va_list pointer, the arguments they consume are gone
// for any later use of that list.
HRESULT CIoSession::Print(const std::wstring& format, va_list* args) {
  ArgCursor cursor(args);
  return CFormattedIo::VPrintf(buffer_.get(), enum_formatter_, format, cursor);
}

HRESULT CIoSession::Scan(const std::wstring& format, va_list* args) {
  ArgCursor cursor(args);
  return CFormattedIo::VScanf(buffer_.get(), enum_formatter_, format, cursor);
}

// ---- Printing.

HRESULT CIoSession::VPrintfNoPoll(const std::wstring& format, va_list* args, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  CTimeoutScope scope(*this, timeout);
  return Print(format, args);
}

// The flush and the poll run only if the print succeeded, so a failed write is never followed by a
// status poll.
HRESULT CIoSession::VPrintf(const std::wstring& format, va_list* args, LONG timeout) {
  RETURN_IF_FAILED(VPrintfNoPoll(format, args, timeout));
  RETURN_IF_FAILED(FlushWrite(true, timeout));
  return PollInstrumentStatus();
}

// A closed session is reported before va_start touches the arguments.
HRESULT CIoSession::PrintfNoPoll(const wchar_t* format, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, format);
  // A null format prints as an empty one, and kKeepTimeout leaves the session's current timeout in
  // place.
  const HRESULT hr = VPrintfNoPoll(format ? format : L"", &args, kKeepTimeout);
  va_end(args);
  return hr;
}

HRESULT CIoSession::Printf(const wchar_t* format, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, format);
  const HRESULT hr = VPrintf(format ? format : L"", &args, kKeepTimeout);
  va_end(args);
  return hr;
}

// ---- Scanning.

HRESULT CIoSession::VScanfNoPoll(const std::wstring& format, va_list* args, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  CTimeoutScope scope(*this, timeout);
  return Scan(format, args);
}

HRESULT CIoSession::VScanf(const std::wstring& format, va_list* args, LONG timeout) {
  RETURN_IF_FAILED(VScanfNoPoll(format, args, timeout));
  // The rest of the reply is discarded before the poll, so the poll's exchange does not read
  // leftover reply bytes.
  RETURN_IF_FAILED(FlushRead(timeout));
  return PollInstrumentStatus();
}

HRESULT CIoSession::ScanfNoPoll(const wchar_t* format, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, format);
  const HRESULT hr = VScanfNoPoll(format ? format : L"", &args, kKeepTimeout);
  va_end(args);
  return hr;
}

HRESULT CIoSession::Scanf(const wchar_t* format, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, format);
  const HRESULT hr = VScanf(format ? format : L"", &args, kKeepTimeout);
  va_end(args);
  return hr;
}

HRESULT CIoSession::ScanfNoPollWithTimeout(const wchar_t* format, LONG timeout, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  // The variable arguments follow timeout, so va_start is anchored on timeout and not on format.
  va_start(args, timeout);
  const HRESULT hr = VScanfNoPoll(format ? format : L"", &args, timeout);
  va_end(args);
  return hr;
}

HRESULT CIoSession::ScanfWithTimeout(const wchar_t* format, LONG timeout, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, timeout);
  // The scope is opened here and kKeepTimeout is passed down, so the flush and the poll in VScanf
  // also run under the caller's timeout. The NoPoll form instead hands the timeout to
  // VScanfNoPoll.
  CTimeoutScope scope(*this, timeout);
  const HRESULT hr = VScanf(format ? format : L"", &args, kKeepTimeout);
  va_end(args);
  return hr;
}

// ---- Queries.

HRESULT CIoSession::VQueryfNoPoll(const std::wstring& write_format, const std::wstring& read_format, va_list* args,
                                  LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  CTimeoutScope scope(*this, timeout);
  // An earlier reply left unread must not be taken for this one's.
  RETURN_IF_FAILED(buffer_->FlushRead());
  // Both Print and the later Scan take their arguments from the same list, so the read format's
  // arguments follow those the write format consumed.
  RETURN_IF_FAILED(Print(write_format, args));
  // The command must be sent before its reply can be scanned, or the scan would wait on a reply
  // the instrument was never asked for.
  RETURN_IF_FAILED(buffer_->FlushWrite(true));
  return Scan(read_format, args);
}

// The poll runs once the caller's timeout has been restored, and never while
// the reply still has bytes: its exchange would take them for its answer.
HRESULT CIoSession::VQueryf(const std::wstring& write_format, const std::wstring& read_format, va_list* args,
                            LONG timeout) {
  return PollAfter(VQueryfNoPoll(write_format, read_format, args, timeout), true, *this);
}

HRESULT CIoSession::QueryfNoPoll(const wchar_t* write_format, const wchar_t* read_format, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, read_format);
  const HRESULT hr = VQueryfNoPoll(write_format ? write_format : L"", read_format ? read_format : L"", &args,
                                   kKeepTimeout);
  va_end(args);
  return hr;
}

HRESULT CIoSession::Queryf(const wchar_t* write_format, const wchar_t* read_format, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, read_format);
  const HRESULT hr = VQueryf(write_format ? write_format : L"", read_format ? read_format : L"", &args,
                             kKeepTimeout);
  va_end(args);
  return hr;
}

HRESULT CIoSession::QueryfNoPollWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout,
                                            ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, timeout);
  const HRESULT hr = VQueryfNoPoll(write_format ? write_format : L"", read_format ? read_format : L"", &args,
                                   timeout);
  va_end(args);
  return hr;
}

HRESULT CIoSession::QueryfWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout, ...) {
  RETURN_IF_FAILED(CheckOpen());
  va_list args;
  va_start(args, timeout);
  CTimeoutScope scope(*this, timeout);  // the poll too runs under it
  const HRESULT hr = VQueryf(write_format ? write_format : L"", read_format ? read_format : L"", &args, kKeepTimeout);
  va_end(args);
  return hr;
}
