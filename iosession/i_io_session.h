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
// table.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "contracts/i_enum_formatter.h"
#include "contracts/i_error_reporter.h"
#include "contracts/i_instr_error_poller.h"
#include "platform/bstr.h"
#include "platform/com_types.h"
#include "platform/variant.h"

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
  // Before a query of the driver's own. Drops every byte that has arrived
  // and not been read (the instrument buffer's, the rest of a message a read
  // left unfinished, and, without waiting, what the transport holds when
  // anything is there); input found there puts the session out of step. Out
  // of step, it then finds its place in the replies: sends `marker_query`,
  // whose answer is `marker_reply` (unless the one sent earlier is still
  // unanswered), and drops every message up to its answer, within `timeout`
  // (kKeepTimeout: the session's)
  // (CInstrBuffer::Resync). Its failure, the timeout's status among them,
  // leaves the session out of step. An empty marker_reply finds no place: the
  // session counts as in step once what had arrived is dropped.
  virtual HRESULT FindReplyPlace(std::wstring_view marker_query, std::wstring_view marker_reply, LONG timeout) = 0;
  // After a query of the driver's own that did not end cleanly: its reply, or
  // part of it, may still arrive.
  virtual void MarkOutOfStep() = 0;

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

  // ---- The polled families, one line a form. A family lists its polling forms,
  // then the same forms as NoPoll (the virtual-table order); typed forms come in
  // the order of the element types (contracts/io_element_types.h). The forms
  // table (io_session_forms.h) generates their bodies and lists the same forms:
  // a form on one side only fails the build (see polled_forms.h).
  // `command` is text written in front of the data without a flush, so command
  // and data form one message; `flush` ends a write with the write terminator
  // and END; `flush_to_end` discards the rest of the message after a read.
  // clang-format off

  // Queries: the command is sent with flush, then the matching read; always polls
  // but for QueryNumber, which polls only with `flush_to_end`.
  // QueryString: the whole reply, without its read terminator.
  virtual HRESULT QueryString(const std::wstring& command, BSTR* reply, LONG timeout) = 0;
  virtual HRESULT QueryString(const std::wstring& command, std::wstring* reply, LONG timeout) = 0;
  virtual HRESULT QueryStringNoPoll(const std::wstring& command, BSTR* reply, LONG timeout) = 0;
  virtual HRESULT QueryStringNoPoll(const std::wstring& command, std::wstring* reply, LONG timeout) = 0;

  // QueryNumber: one number of the reply.
  virtual HRESULT QueryNumber(const std::wstring& command, BYTE* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumber(const std::wstring& command, SHORT* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumber(const std::wstring& command, LONG* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumber(const std::wstring& command, float* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumber(const std::wstring& command, double* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumberNoPoll(const std::wstring& command, BYTE* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumberNoPoll(const std::wstring& command, SHORT* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumberNoPoll(const std::wstring& command, LONG* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumberNoPoll(const std::wstring& command, float* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT QueryNumberNoPoll(const std::wstring& command, double* value, bool flush_to_end, LONG timeout) = 0;

  // QueryList: a list of the reply; `element_type` is a list code of io_element_types.h.
  virtual HRESULT QueryList(const std::wstring& command, SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryList(const std::wstring& command, BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryList(const std::wstring& command, BYTE* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryList(const std::wstring& command, SHORT* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryList(const std::wstring& command, LONG* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryList(const std::wstring& command, float* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryList(const std::wstring& command, double* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryListNoPoll(const std::wstring& command, SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryListNoPoll(const std::wstring& command, BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryListNoPoll(const std::wstring& command, BYTE* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryListNoPoll(const std::wstring& command, SHORT* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryListNoPoll(const std::wstring& command, LONG* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryListNoPoll(const std::wstring& command, float* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT QueryListNoPoll(const std::wstring& command, double* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;

  // Writes: every polling form polls only when `flush` is true.
  // WriteBytes: raw bytes, unformatted.
  virtual HRESULT WriteBytes(SAFEARRAY* array, LONG count, LONG* ret_count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBytes(const BYTE* buffer, LONG count, LONG* ret_count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBytes(BYTE value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBytesNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBytesNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBytesNoPoll(BYTE value, bool flush, LONG timeout) = 0;

  // WriteString: the NUL-terminated, BSTR and std::wstring forms of one text.
  virtual HRESULT WriteString(const wchar_t* text, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteString(BSTR text, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteString(const std::wstring& text, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteStringNoPoll(const wchar_t* text, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteStringNoPoll(BSTR text, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteStringNoPoll(const std::wstring& text, bool flush, LONG timeout) = 0;

  // WriteNumber: one number, after `command` or alone.
  virtual HRESULT WriteNumber(const std::wstring& command, BYTE value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(const std::wstring& command, SHORT value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(const std::wstring& command, LONG value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(const std::wstring& command, float value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(const std::wstring& command, double value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(BYTE value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(SHORT value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(LONG value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(float value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumber(double value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(const std::wstring& command, BYTE value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(const std::wstring& command, SHORT value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(const std::wstring& command, LONG value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(const std::wstring& command, float value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(const std::wstring& command, double value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(BYTE value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(SHORT value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(LONG value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(float value, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteNumberNoPoll(double value, bool flush, LONG timeout) = 0;

  // WriteList: a separated list; a SAFEARRAY takes its count from its bounds.
  virtual HRESULT WriteList(const std::wstring& command, SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const std::wstring& command, const BYTE* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const std::wstring& command, const SHORT* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const std::wstring& command, const LONG* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const std::wstring& command, const float* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const std::wstring& command, const double* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const BYTE* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const SHORT* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const LONG* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const float* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteList(const double* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const std::wstring& command, SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const std::wstring& command, const BYTE* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const std::wstring& command, const SHORT* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const std::wstring& command, const LONG* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const std::wstring& command, const float* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const std::wstring& command, const double* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const BYTE* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const SHORT* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const LONG* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const float* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteListNoPoll(const double* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) = 0;

  // WriteBlock: a definite-length binary block; a SAFEARRAY takes its count from its bounds.
  virtual HRESULT WriteBlock(const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const std::wstring& command, const BYTE* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const std::wstring& command, const SHORT* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const std::wstring& command, const LONG* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const std::wstring& command, const float* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const std::wstring& command, const double* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(SAFEARRAY* array, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const BYTE* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const SHORT* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const LONG* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const float* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlock(const double* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const std::wstring& command, const BYTE* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const std::wstring& command, const SHORT* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const std::wstring& command, const LONG* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const std::wstring& command, const float* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const std::wstring& command, const double* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(SAFEARRAY* array, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const BYTE* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const SHORT* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const LONG* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const float* values, LONG count, bool flush, LONG timeout) = 0;
  virtual HRESULT WriteBlockNoPoll(const double* values, LONG count, bool flush, LONG timeout) = 0;

  // Reads: forms with `flush_to_end` poll only when it is true; the others
  // (one byte, whole string, lists) always poll.
  // ReadBytes: raw bytes; the one-byte form always polls.
  virtual HRESULT ReadBytes(SAFEARRAY** array, LONG count, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBytes(BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBytes(BYTE* value, LONG timeout) = 0;
  virtual HRESULT ReadBytesNoPoll(SAFEARRAY** array, LONG count, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBytesNoPoll(BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBytesNoPoll(BYTE* value, LONG timeout) = 0;

  // ReadString: the whole message, without its read terminator.
  virtual HRESULT ReadString(BSTR* text, LONG timeout) = 0;
  virtual HRESULT ReadString(std::wstring* text, LONG timeout) = 0;
  virtual HRESULT ReadStringNoPoll(BSTR* text, LONG timeout) = 0;
  virtual HRESULT ReadStringNoPoll(std::wstring* text, LONG timeout) = 0;

  // ReadNumber: one number.
  virtual HRESULT ReadNumber(BYTE* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumber(SHORT* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumber(LONG* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumber(float* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumber(double* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumberNoPoll(BYTE* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumberNoPoll(SHORT* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumberNoPoll(LONG* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumberNoPoll(float* value, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadNumberNoPoll(double* value, bool flush_to_end, LONG timeout) = 0;

  // ReadList: a separated list; `element_type` is a list code of io_element_types.h.
  virtual HRESULT ReadList(SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadList(BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadList(BYTE* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadList(SHORT* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadList(LONG* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadList(float* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadList(double* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadListNoPoll(SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadListNoPoll(BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadListNoPoll(BYTE* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadListNoPoll(SHORT* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadListNoPoll(LONG* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadListNoPoll(float* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;
  virtual HRESULT ReadListNoPoll(double* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) = 0;

  // ReadBlock: a definite-length binary block; `element_type` is a number code of io_element_types.h.
  virtual HRESULT ReadBlock(SAFEARRAY** array, LONG element_type, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlock(BYTE* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlock(SHORT* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlock(LONG* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlock(float* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlock(double* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlockNoPoll(SAFEARRAY** array, LONG element_type, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlockNoPoll(BYTE* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlockNoPoll(SHORT* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlockNoPoll(LONG* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlockNoPoll(float* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  virtual HRESULT ReadBlockNoPoll(double* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) = 0;
  // clang-format on

 protected:
  ~IIoSession() = default;
};
