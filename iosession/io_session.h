// CIoSession: the generic I/O session. It implements every IIoSession
// operation that needs only the instrument buffer and the driver's call-backs
// (terminators, swap flag, buffer sizes, flushes, the status poll, every
// write, read, query and formatted family) and the eight polling forms of
// ILowLevelIo. A session over a real I/O library derives from it and supplies
// the abstract rest: ReadStatusByte, Clear, the timeout and
// termination-character operations, LockResource, UnlockResource and the
// twelve NoPoll transfers and switches of ILowLevelIo.
//
// States: closed (after construction, Close or a failed Initialize) and open
// (a successful Initialize: the buffer exists, the three call-backs are held).
// - An I/O operation on a closed session sends nothing and returns message 12:
//   reported when a reporter is held, else the bare HRESULT.
// - The terminators survive Close: a setter on a closed session keeps its text
//   for the next open. Every open starts a new buffer with the swap flag on and
//   4096-byte sides, so on a closed session SetSwapBytes changes nothing and
//   GetSwapBytes answers true, the flag the next open will have.
// - A polling form whose NoPoll form left bytes of the reply unread returns
//   S_MORE_DATA without polling (poll_rule.h), the Queryf family included.
//   Only QueryfWithTimeout and ScanfWithTimeout poll under the caller's
//   timeout; the V forms poll after it has been restored.
//
// Writes:
// - Integers go as "%d" text; reals as the shortest text that reads back as
//   the same value; a non-finite real is refused with message 8.
// - A negative count, a count beyond a SAFEARRAY, a block whose byte length
//   overflows 32 bits or needs more than 9 length digits: message 8, nothing
//   buffered. A null value array with a count above 0: message 22.
// Reads:
// - One reply brings at most MaxReplyBytes() bytes, far above any real reply.
//   Every read counts the reply's bytes in the buffer, whatever its kind (a
//   whole message, a list, a header seek, the blanks before a number or
//   between list elements, block data, a discard), so a reply that never ends
//   stops the call with message 42 after the limit plus one raw read. A
//   SAFEARRAY list is bounded by the reply's bytes, not by its elements' size.
//   Block data are read as they come: the announced length never sizes an
//   allocation up front.
// - BSTR list elements must be null on entry; each receives a new BSTR that
//   the caller frees. A non-null element is overwritten, not freed.
// - ReadBlock with flush_to_end discards the unread block bytes and then the
//   rest of the message. The swap flag never changes a read's status.
//
// No lock: every call arrives under the driver object's lock, one at a time.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>

#include "contracts/i_enum_formatter.h"
#include "contracts/i_error_reporter.h"
#include "contracts/i_instr_error_poller.h"
#include "contracts/i_low_level_io.h"
#include "formattedio/buffer/instr_buffer.h"
#include "iosession/i_io_session.h"
#include "iosession/poll_rule.h"
#include "platform/bstr.h"
#include "platform/com_types.h"
#include "platform/variant.h"

namespace CFormattedIo {
class ScanInput;
}

class CIoSession : public virtual IIoSession, public virtual ILowLevelIo {
 public:
  // The bytes of one reply a read takes before it gives up with message 42.
  static constexpr LONG kMaxReplyBytes = 256 * 1024 * 1024;

  CIoSession() = default;
  CIoSession(const CIoSession&) = delete;
  CIoSession& operator=(const CIoSession&) = delete;
  // Deletes the buffer (waiting bytes are dropped); releases nothing else.
  virtual ~CIoSession();

  // Applies the interface's termination settings; the generic session has none.
  virtual HRESULT ConfigureTermination();

  // Null call-backs: E_POINTER, no report, the session unchanged. Otherwise the
  // old buffer (if any) is dropped with its waiting bytes and a new one made
  // with the session's terminators. The resource is not used here.
  HRESULT Initialize(const std::wstring& resource, IInstrErrorPoller* poller, IErrorReporter* reporter,
                     IEnumFormatter* enum_formatter) override;
  // Drops the buffer and the call-backs; no I/O; S_OK.
  HRESULT Close() override;

  std::wstring GetReadTerminator() override;
  void SetReadTerminator(const std::wstring& text) override;
  std::wstring GetWriteTerminator() override;
  void SetWriteTerminator(const std::wstring& text) override;
  bool GetSwapBytes() override;
  void SetSwapBytes(bool swap) override;

  HRESULT SetBufferSize(LONG mask, LONG size) override;
  HRESULT GetReadBufferSize(LONG* size) override;
  HRESULT GetWriteBufferSize(LONG* size) override;
  HRESULT FlushWrite(bool send_end, LONG timeout) override;
  HRESULT FlushRead(LONG timeout) override;
  // Bounded by kMaxReplyBytes whatever SetMaxReplyBytes set: a lowered bound
  // holds one reply, not the stale replies dropped before a query.
  HRESULT FindReplyPlace(std::wstring_view marker_query, std::wstring_view marker_reply, LONG timeout) override;
  void MarkOutOfStep() override;
  // The driver's poll, unchanged; on a closed session message 12, as for I/O.
  HRESULT PollInstrumentStatus() override;

  HRESULT Printf(const wchar_t* format, ...) override;
  HRESULT PrintfNoPoll(const wchar_t* format, ...) override;
  HRESULT VPrintf(const std::wstring& format, va_list* args, LONG timeout) override;
  HRESULT VPrintfNoPoll(const std::wstring& format, va_list* args, LONG timeout) override;
  HRESULT Scanf(const wchar_t* format, ...) override;
  HRESULT ScanfNoPoll(const wchar_t* format, ...) override;
  HRESULT ScanfWithTimeout(const wchar_t* format, LONG timeout, ...) override;
  HRESULT ScanfNoPollWithTimeout(const wchar_t* format, LONG timeout, ...) override;
  HRESULT VScanf(const std::wstring& format, va_list* args, LONG timeout) override;
  HRESULT VScanfNoPoll(const std::wstring& format, va_list* args, LONG timeout) override;
  HRESULT Queryf(const wchar_t* write_format, const wchar_t* read_format, ...) override;
  HRESULT QueryfNoPoll(const wchar_t* write_format, const wchar_t* read_format, ...) override;
  HRESULT QueryfWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout, ...) override;
  HRESULT QueryfNoPollWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout,
                                  ...) override;
  HRESULT VQueryf(const std::wstring& write_format, const std::wstring& read_format, va_list* args,
                  LONG timeout) override;
  HRESULT VQueryfNoPoll(const std::wstring& write_format, const std::wstring& read_format, va_list* args,
                        LONG timeout) override;

  // Every polling form of IIoSession: its NoPoll form, then the poll (poll_rule.h).
  VQ_IOSESSION_POLLED_FAMILIES(VQ_DEFINE_POLLING_FAMILY)

  // The NoPoll forms of IIoSession, one line a form, each a forward to its
  // family's core (NameCore, the same parameters) that the forms table defines
  // in the file named.
  // clang-format off
  // Queries (io_session_queries.cpp).
  HRESULT QueryStringNoPoll(const std::wstring& command, BSTR* reply, LONG timeout) override;
  HRESULT QueryStringNoPoll(const std::wstring& command, std::wstring* reply, LONG timeout) override;
  HRESULT QueryNumberNoPoll(const std::wstring& command, BYTE* value, bool flush_to_end, LONG timeout) override;
  HRESULT QueryNumberNoPoll(const std::wstring& command, SHORT* value, bool flush_to_end, LONG timeout) override;
  HRESULT QueryNumberNoPoll(const std::wstring& command, LONG* value, bool flush_to_end, LONG timeout) override;
  HRESULT QueryNumberNoPoll(const std::wstring& command, float* value, bool flush_to_end, LONG timeout) override;
  HRESULT QueryNumberNoPoll(const std::wstring& command, double* value, bool flush_to_end, LONG timeout) override;
  HRESULT QueryListNoPoll(const std::wstring& command, SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout) override;
  HRESULT QueryListNoPoll(const std::wstring& command, BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT QueryListNoPoll(const std::wstring& command, BYTE* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT QueryListNoPoll(const std::wstring& command, SHORT* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT QueryListNoPoll(const std::wstring& command, LONG* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT QueryListNoPoll(const std::wstring& command, float* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT QueryListNoPoll(const std::wstring& command, double* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;

  // Writes (io_session_writes.cpp).
  HRESULT WriteBytesNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, bool flush, LONG timeout) override;
  HRESULT WriteBytesNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, bool flush, LONG timeout) override;
  HRESULT WriteBytesNoPoll(BYTE value, bool flush, LONG timeout) override;
  HRESULT WriteStringNoPoll(const wchar_t* text, bool flush, LONG timeout) override;
  HRESULT WriteStringNoPoll(BSTR text, bool flush, LONG timeout) override;
  HRESULT WriteStringNoPoll(const std::wstring& text, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(const std::wstring& command, BYTE value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(const std::wstring& command, SHORT value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(const std::wstring& command, LONG value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(const std::wstring& command, float value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(const std::wstring& command, double value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(BYTE value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(SHORT value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(LONG value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(float value, bool flush, LONG timeout) override;
  HRESULT WriteNumberNoPoll(double value, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const std::wstring& command, SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const std::wstring& command, const BYTE* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const std::wstring& command, const SHORT* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const std::wstring& command, const LONG* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const std::wstring& command, const float* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const std::wstring& command, const double* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const BYTE* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const SHORT* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const LONG* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const float* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteListNoPoll(const double* values, LONG count, const std::wstring& separator, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const std::wstring& command, const BYTE* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const std::wstring& command, const SHORT* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const std::wstring& command, const LONG* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const std::wstring& command, const float* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const std::wstring& command, const double* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(SAFEARRAY* array, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const BYTE* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const SHORT* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const LONG* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const float* values, LONG count, bool flush, LONG timeout) override;
  HRESULT WriteBlockNoPoll(const double* values, LONG count, bool flush, LONG timeout) override;

  // Reads (io_session_reads.cpp; blocks io_session_blocks.cpp).
  HRESULT ReadBytesNoPoll(SAFEARRAY** array, LONG count, bool flush_to_end, LONG timeout) override;
  HRESULT ReadBytesNoPoll(BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end, LONG timeout) override;
  HRESULT ReadBytesNoPoll(BYTE* value, LONG timeout) override;
  HRESULT ReadStringNoPoll(BSTR* text, LONG timeout) override;
  HRESULT ReadStringNoPoll(std::wstring* text, LONG timeout) override;
  HRESULT ReadNumberNoPoll(BYTE* value, bool flush_to_end, LONG timeout) override;
  HRESULT ReadNumberNoPoll(SHORT* value, bool flush_to_end, LONG timeout) override;
  HRESULT ReadNumberNoPoll(LONG* value, bool flush_to_end, LONG timeout) override;
  HRESULT ReadNumberNoPoll(float* value, bool flush_to_end, LONG timeout) override;
  HRESULT ReadNumberNoPoll(double* value, bool flush_to_end, LONG timeout) override;
  HRESULT ReadListNoPoll(SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout) override;
  HRESULT ReadListNoPoll(BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT ReadListNoPoll(BYTE* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT ReadListNoPoll(SHORT* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT ReadListNoPoll(LONG* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT ReadListNoPoll(float* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT ReadListNoPoll(double* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout) override;
  HRESULT ReadBlockNoPoll(SAFEARRAY** array, LONG element_type, bool seek_header, bool flush_to_end, LONG timeout) override;
  HRESULT ReadBlockNoPoll(BYTE* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) override;
  HRESULT ReadBlockNoPoll(SHORT* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) override;
  HRESULT ReadBlockNoPoll(LONG* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) override;
  HRESULT ReadBlockNoPoll(float* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) override;
  HRESULT ReadBlockNoPoll(double* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout) override;
  // clang-format on

  // The eight polling forms of ILowLevelIo: message 12 when closed, else the
  // NoPoll form and the poll (defined from the forms table in io_session.cpp).
  HRESULT LowLevelRead(SAFEARRAY** array, LONG count, LONG timeout) override;
  HRESULT LowLevelRead(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelReadString(BSTR* text, LONG count, LONG timeout) override;
  HRESULT LowLevelReadString(std::wstring* text, LONG count, LONG timeout) override;
  HRESULT LowLevelWrite(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWrite(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteString(BSTR text, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteString(const std::wstring& text, LONG* ret_count, LONG timeout) override;

  // Out of range for T (BYTE, SHORT, LONG, float; double never is): message 42
  // with the overflow text; S_OK otherwise.
  template <class T>
  HRESULT CheckRange(double value);

  LONG MaxReplyBytes() const { return max_reply_bytes_; }
  // Lowers the bound on one reply, for tests that need an endless reply to
  // stop soon; it holds for the open buffer and every later one, though not
  // for FindReplyPlace.
  void SetMaxReplyBytes(LONG bytes);

 protected:
  bool IsOpen() const { return buffer_ != nullptr; }
  // S_OK when open, else message 12 (reported when a reporter is held).
  HRESULT CheckOpen() { return IsOpen() ? S_OK : RefuseNotOpen(); }
  HRESULT RefuseNotOpen();
  // Null while closed.
  IErrorReporter* Reporter() const { return reporter_; }
  CInstrBuffer* Buffer() const { return buffer_.get(); }

 private:
  // FindReplyPlace's drop and, out of step, its search.
  HRESULT SearchReplyPlace(std::wstring_view marker_query, std::wstring_view marker_reply, LONG timeout);
  // Write family cores (io_session_writes.cpp).
  HRESULT WriteBytesNoPollCore(SAFEARRAY* array, LONG count, LONG* ret_count, bool flush, LONG timeout);
  HRESULT WriteBytesNoPollCore(const BYTE* buffer, LONG count, LONG* ret_count, bool flush, LONG timeout);
  HRESULT WriteBytesNoPollCore(BYTE value, bool flush, LONG timeout);
  HRESULT WriteStringNoPollCore(const wchar_t* text, bool flush, LONG timeout);
  HRESULT WriteStringNoPollCore(BSTR text, bool flush, LONG timeout);
  HRESULT WriteStringNoPollCore(const std::wstring& text, bool flush, LONG timeout);
  template <class T>
  HRESULT WriteNumberNoPollCore(const std::wstring& command, T value, bool flush, LONG timeout);
  template <class T>
  HRESULT WriteNumberNoPollCore(T value, bool flush, LONG timeout);
  HRESULT WriteListNoPollCore(const std::wstring& command, SAFEARRAY* array, const std::wstring& separator,
                              bool flush, LONG timeout);
  template <class T>
  HRESULT WriteListNoPollCore(const std::wstring& command, const T* values, LONG count,
                              const std::wstring& separator, bool flush, LONG timeout);
  HRESULT WriteListNoPollCore(SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout);
  template <class T>
  HRESULT WriteListNoPollCore(const T* values, LONG count, const std::wstring& separator, bool flush, LONG timeout);
  HRESULT WriteBlockNoPollCore(const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout);
  template <class T>
  HRESULT WriteBlockNoPollCore(const std::wstring& command, const T* values, LONG count, bool flush, LONG timeout);
  HRESULT WriteBlockNoPollCore(SAFEARRAY* array, bool flush, LONG timeout);
  template <class T>
  HRESULT WriteBlockNoPollCore(const T* values, LONG count, bool flush, LONG timeout);
  // Runs `typed(data, count)` for the element type of a validated array.
  template <class Typed>
  HRESULT DispatchSafeArray(SAFEARRAY* array, Typed&& typed);
  // Message 8 for a count that cannot be written; S_OK otherwise.
  HRESULT CheckWriteCount(LONG count, const void* values);

  // Read family cores (io_session_reads.cpp, io_session_blocks.cpp).
  HRESULT ReadBytesNoPollCore(SAFEARRAY** array, LONG count, bool flush_to_end, LONG timeout);
  HRESULT ReadBytesNoPollCore(BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end, LONG timeout);
  HRESULT ReadBytesNoPollCore(BYTE* value, LONG timeout);
  HRESULT ReadStringNoPollCore(BSTR* text, LONG timeout);
  HRESULT ReadStringNoPollCore(std::wstring* text, LONG timeout);
  template <class T>
  HRESULT ReadNumberNoPollCore(T* value, bool flush_to_end, LONG timeout);
  HRESULT ReadListNoPollCore(SAFEARRAY** array, LONG element_type, const std::wstring& separators, LONG timeout);
  HRESULT ReadListNoPollCore(BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators,
                             LONG timeout);
  template <class T>
  HRESULT ReadListNoPollCore(T* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout);
  HRESULT ReadBlockNoPollCore(SAFEARRAY** array, LONG element_type, bool seek_header, bool flush_to_end,
                              LONG timeout);
  template <class T>
  HRESULT ReadBlockNoPollCore(T* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end,
                              LONG timeout);
  // One number as double, range-checked for T and stored.
  template <class T>
  HRESULT ReadNumberElement(CFormattedIo::ScanInput& in, T* out);
  // Up to `count` elements of one list while *more holds; *more tells
  // afterwards whether the list goes on. The rest of the message stays unread.
  template <class T>
  HRESULT ReadNumberElements(CFormattedIo::ScanInput& in, T* values, LONG count, LONG* stored,
                             const std::string& separators, bool* more);
  HRESULT ReadStringElements(CFormattedIo::ScanInput& in, BSTR* values, LONG count, LONG* stored,
                             const std::string& separators, bool* more);
  // The whole list into a new SAFEARRAY of T; one FlushRead at the end.
  template <class T>
  HRESULT ReadListIntoSafeArray(const std::string& separators, SAFEARRAY** out);
  // "#", the digit count and the length digits; *length the data bytes.
  HRESULT ReadBlockHeader(CFormattedIo::ScanInput& in, bool seek_header, LONG* length);
  // Up to `count` elements of the block's `length` bytes into values.
  template <class T>
  HRESULT ReadBlockBody(CFormattedIo::ScanInput& in, T* values, LONG count, LONG length, LONG* ret_count,
                        bool flush_to_end);
  // The whole block into a new SAFEARRAY of T.
  template <class T>
  HRESULT ReadBlockIntoSafeArray(CFormattedIo::ScanInput& in, LONG length, bool flush_to_end, SAFEARRAY** out);
  // Discards the `bytes` block bytes not read, then the rest of the message.
  HRESULT DiscardBlockRest(CFormattedIo::ScanInput& in, int64_t bytes);

  // Query cores (io_session_queries.cpp).
  template <class Reply>
  HRESULT QueryStringNoPollCore(const std::wstring& command, Reply* reply, LONG timeout);
  template <class T>
  HRESULT QueryNumberNoPollCore(const std::wstring& command, T* value, bool flush_to_end, LONG timeout);
  template <class... ReadArgs>
  HRESULT QueryListNoPollCore(const std::wstring& command, ReadArgs... read_args);

  // Low-level polling core: message 12 when closed, else `no_poll()` and the poll.
  template <class NoPoll>
  HRESULT LowLevelPolled(NoPoll&& no_poll);

  // Formatted cores (io_session_formatted.cpp).
  HRESULT Print(const std::wstring& format, va_list* args);
  HRESULT Scan(const std::wstring& format, va_list* args);

  IInstrErrorPoller* poller_ = nullptr;
  IErrorReporter* reporter_ = nullptr;
  IEnumFormatter* enum_formatter_ = nullptr;
  std::unique_ptr<CInstrBuffer> buffer_;
  std::wstring read_terminator_ = L"\n";
  std::wstring write_terminator_ = L"\n";
  LONG max_reply_bytes_ = kMaxReplyBytes;
};
