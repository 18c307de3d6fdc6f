// IIoSession: the driver's one way to its instrument. Typed, formatted, raw and
// block writes, reads and queries, terminators, timeouts, buffer sizes,
// locking and the instrument status poll.
//
// Rules of every operation:
// - Not open: an operation that does I/O or needs the instrument buffer, on a
//   session that is not open, raises message 12 with an empty detail and has
//   no other effect (CheckOpen, not_open.h). Close, the terminator and
//   swap-flag accessors make no such check.
// - Timeout: the trailing `timeout` (milliseconds) of an I/O operation applies
//   for that call only; kKeepTimeout and below keep the current timeout
//   (CTimeoutScope).
// - Polling: a plain-named operation is its NoPoll form followed, after
//   success, by PollInstrumentStatus, whose result becomes the result; a
//   NoPoll read that left bytes of the reply unread (S_MORE_DATA) is not
//   followed by a poll; forms with `flush` or `flush_to_end` poll only when it
//   is true (PollAfter, poll_rule.h). A NoPoll form never polls.
// - Results: the HRESULT of the step that decided the call. S_MORE_DATA (the
//   message has more bytes) counts as success everywhere.
//
// Variable arguments: the V forms take the caller's list by address and the
// format engines advance it in place, each through an ArgCursor over that same
// list. The position therefore lives in the list, not in any cursor: a query's
// read format continues after its write format's arguments, whether both run
// inside VQueryfNoPoll or in separate calls (VPrintfNoPoll, FlushWrite,
// VScanf). The `...` forms va_copy their list into a local and pass its
// address. Their formats are plain wide C strings: the parameter in front of
// `...` must not be a reference for va_start to be defined.
//
// Plain abstract interface: no reference counting; the implementing object's
// owner ends it. The order of the operations is the order of the virtual
// table: the operations below, then the polled families of io_session_forms.h.
#pragma once

#include <cstdarg>
#include <string>

#include "contracts/i_enum_formatter.h"
#include "contracts/i_error_reporter.h"
#include "contracts/i_instr_error_poller.h"
#include "iosession/io_session_forms.h"
#include "platform/com_types.h"

struct IIoSession {
  // Opens the session on `resource`; the three call-backs are not owned and
  // must outlive the open session. A null call-back returns E_POINTER.
  virtual HRESULT Initialize(const std::wstring& resource, IInstrErrorPoller* poller, IErrorReporter* reporter,
                             IEnumFormatter* enum_formatter) = 0;
  // Drops unsent bytes and unread input; cannot fail.
  virtual HRESULT Close() = 0;
  virtual HRESULT ReadStatusByte(SHORT* status_byte) = 0;
  virtual HRESULT Clear() = 0;

  // The terminators survive Close. A setter's failure reaches the caller only
  // as the thread's COM error information.
  virtual std::wstring GetReadTerminator() = 0;
  virtual void SetReadTerminator(const std::wstring& text) = 0;
  virtual std::wstring GetWriteTerminator() = 0;
  virtual void SetWriteTerminator(const std::wstring& text) = 0;
  // True: every multi-byte element of a binary block is byte-reversed on the wire.
  virtual bool GetSwapBytes() = 0;
  virtual void SetSwapBytes(bool swap) = 0;

  virtual HRESULT SetTimeout(LONG milliseconds) = 0;
  virtual HRESULT GetTimeout(LONG* milliseconds) = 0;
  virtual HRESULT SetTerminationCharacter(BYTE character) = 0;
  virtual HRESULT GetTerminationCharacter(BYTE* character) = 0;
  virtual HRESULT SetTerminationCharacterEnabled(bool enabled) = 0;
  virtual HRESULT GetTerminationCharacterEnabled(bool* enabled) = 0;

  // `mask`: 0 the read side, 1 the write side, 2 both.
  virtual HRESULT SetBufferSize(LONG mask, LONG size) = 0;
  virtual HRESULT GetReadBufferSize(LONG* size) = 0;
  virtual HRESULT GetWriteBufferSize(LONG* size) = 0;
  // Sends the waiting bytes; with `send_end`, the write terminator and END too.
  virtual HRESULT FlushWrite(bool send_end, LONG timeout) = 0;
  // Discards the rest of the current message.
  virtual HRESULT FlushRead(LONG timeout) = 0;

  // `access_mode`: 0 exclusive, 1 shared. `access_key` receives the granted key.
  virtual HRESULT LockResource(LONG access_mode, LONG timeout, const std::wstring& requested_key,
                               std::wstring* access_key) = 0;
  virtual HRESULT UnlockResource() = 0;

  // The driver's instrument-status poll; its result is returned unchanged.
  virtual HRESULT PollInstrumentStatus() = 0;

  // Printing with the session's enumeration formatter. Printf flushes with END
  // and polls; VPrintf flushes with the caller's timeout and polls.
  virtual HRESULT Printf(const wchar_t* format, ...) = 0;
  virtual HRESULT PrintfNoPoll(const wchar_t* format, ...) = 0;
  virtual HRESULT VPrintf(const std::wstring& format, va_list* args, LONG timeout) = 0;
  virtual HRESULT VPrintfNoPoll(const std::wstring& format, va_list* args, LONG timeout) = 0;

  // Scanning. The polling forms discard the rest of the message, then poll;
  // the NoPoll forms leave it for the next read and may return S_MORE_DATA.
  virtual HRESULT Scanf(const wchar_t* format, ...) = 0;
  virtual HRESULT ScanfNoPoll(const wchar_t* format, ...) = 0;
  virtual HRESULT ScanfWithTimeout(const wchar_t* format, LONG timeout, ...) = 0;
  virtual HRESULT ScanfNoPollWithTimeout(const wchar_t* format, LONG timeout, ...) = 0;
  virtual HRESULT VScanf(const std::wstring& format, va_list* args, LONG timeout) = 0;
  virtual HRESULT VScanfNoPoll(const std::wstring& format, va_list* args, LONG timeout) = 0;

  // Query: discard any unread reply, print the write format, flush with END,
  // scan the read format. One argument list: the write format's arguments
  // first, the read format's after them.
  virtual HRESULT Queryf(const wchar_t* write_format, const wchar_t* read_format, ...) = 0;
  virtual HRESULT QueryfNoPoll(const wchar_t* write_format, const wchar_t* read_format, ...) = 0;
  virtual HRESULT QueryfWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout, ...) = 0;
  virtual HRESULT QueryfNoPollWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout,
                                          ...) = 0;
  virtual HRESULT VQueryf(const std::wstring& write_format, const std::wstring& read_format, va_list* args,
                          LONG timeout) = 0;
  virtual HRESULT VQueryfNoPoll(const std::wstring& write_format, const std::wstring& read_format, va_list* args,
                                LONG timeout) = 0;

  VQ_IOSESSION_POLLED_FAMILIES(VQ_DECLARE_POLLED_FAMILY)

 protected:
  ~IIoSession() = default;
};
