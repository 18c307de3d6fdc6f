// CNodeCommands: the node's command layer, a base of CNode. The model code
// reaches its instrument only through these operations: they send the command
// text that the COM entry in progress formatted and pushed, read the reply
// with the reply format it pushed, or forward to the session's IIoSession with
// a fixed flush, timeout or small conversion.
//
// Conventions of every operation:
// - cmd and fmt are the tops of the pending-command and reply-format stacks;
//   an empty stack gives the empty text, which is passed on as it is.
// - Timeouts are milliseconds; kKeepTimeout keeps the session's timeout.
// - "Flushed" sends the write terminator and END after the bytes. A session
//   operation with a plain name polls the instrument status after it
//   succeeds; a NoPoll one never does.
// - The session's result is returned unchanged, except where a comment names
//   E_INVALIDARG, E_POINTER or a message.
// REQUIRES: GetIoSession() is not null; the caller holds the object lock.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "contracts/i_error_reporter.h"
#include "contracts/keep_timeout.h"
#include "driver/reply_destination.h"
#include "platform/com_types.h"
#include "platform/variant.h"

struct IIoSession;

template <class T, class... Types>
concept OneOf = (std::same_as<T, Types> || ...);
// The element types of the typed command and query operations.
template <class T>
concept NodeNumber = OneOf<T, BYTE, SHORT, LONG, float, double>;
// The element types of the typed pure forwards.
template <class T>
concept NodeForwardedNumber = OneOf<T, BYTE, LONG, double>;
// The element types of the typed block writes.
template <class T>
concept NodeBlockElement = OneOf<T, BYTE, SHORT, LONG, double>;

class CNodeCommands {
 public:
  // The driver's session (null when the object has none).
  virtual IIoSession* GetIoSession() = 0;
  virtual IErrorReporter* GetErrorReporter() = 0;

  // ---- Pending command.
  // cmd used as a format with the values, printed with the session's timeout,
  // then flushed. Only for a pending text pushed as a format: an entry's
  // formatted command is written as it stands by WriteCommand. The leading
  // argument is not used.
  HRESULT WriteCommandf(LONG unused, ...);
  HRESULT WriteCommandfNoPoll(LONG unused, ...);
  // cmd as it stands, flushed.
  HRESULT WriteCommand();
  HRESULT WriteCommandNoPoll();
  // Every query is an OwnQuery: it never takes what an earlier reply left for
  // its own answer, and leaves nothing of its own reply for the next read.
  // cmd flushed without a poll, then the reply read with fmt into
  // *destination; the read discards the rest of the reply and polls the
  // instrument status. A fmt that does not store exactly one value of the
  // destination's type is E_UNEXPECTED, and nothing is sent. A 16-bit
  // destination comes with its meaning, so that a boolean conversion never
  // fills a 16-bit integer, nor a number a boolean.
  template <ReplyValue T>
  HRESULT QueryCommand(T* destination, LONG timeout = kKeepTimeout) {
    return QueryCommandInto(StorageOf<T>(), destination, timeout);
  }
  template <Int16Meaning Meaning>
  HRESULT QueryCommand(Int16Destination<Meaning> destination, LONG timeout = kKeepTimeout) {
    return QueryCommandInto(Int16Destination<Meaning>::kStorage, destination.value, timeout);
  }
  // cmd flushed without a poll, then the reply as text (polls).
  HRESULT QueryCommandString(std::wstring* reply, LONG timeout);
  HRESULT QueryCommandString(BSTR* reply, LONG max_length_unused, LONG timeout);
  // cmd flushed without a poll, then one number; the rest of the reply is
  // discarded and the status polled.
  template <NodeNumber T>
  HRESULT QueryCommandNumber(T* value, LONG timeout);
  // cmd, then the reply as a word of the boolean table of the member in
  // progress for the current model ("1" gives -1, "0" gives 0). E_POINTER for
  // a null value; a word the table lacks is message 23 with the detail
  // "Method <display name> received unrecognized string '<reply>'.", the
  // reply quoted as ReplyInsert quotes it.
  HRESULT QueryCommandEnum(SHORT* value, LONG timeout);

  // ---- Session operations with fixed arguments.
  HRESULT Clear();
  // The status byte, sign-extended; E_POINTER for a null value, after the read.
  HRESULT ReadStatusByte(LONG* value);
  HRESULT SetTimeout(LONG milliseconds);
  HRESULT GetTimeout(LONG* milliseconds);
  // format printed with the values (session timeout), then flushed.
  HRESULT Printf(const wchar_t* format, ...);
  HRESULT PrintfNoPoll(const wchar_t* format, ...);
  // The four queries below are OwnQuery's too.
  // command as the write format, then "%#$Cs": *count caps the characters
  // read into *text.
  HRESULT QueryText(const std::wstring& command, std::wstring* text, LONG* count, LONG timeout);
  // The session's QueryNumber; the rest of the reply is discarded, the status polled.
  template <NodeNumber T>
  HRESULT QueryNumber(const std::wstring& command, T* value, LONG timeout);
  // format printed with the values and flushed without a poll, then the reply
  // read with the session's timeout.
  HRESULT PrintfReadString(const wchar_t* format, BSTR* text, LONG max_length_unused, ...);
  template <NodeNumber T>
  HRESULT PrintfReadNumber(const wchar_t* format, T* value, ...);
  // Reads that discard the rest of the reply and poll.
  HRESULT ReadBytes(LONG count, SAFEARRAY** array, LONG timeout);
  HRESULT ReadBytes(BYTE* buffer, LONG count, LONG* read, LONG timeout);
  // The reply as text; raw reads it with an empty read terminator, the
  // session's terminator being put back afterwards whatever happens.
  HRESULT ReadStringRaw(BSTR* text, LONG max_length_unused, LONG timeout, bool raw);
  // Writes, flushed.
  HRESULT WriteBytes(SAFEARRAY* array, LONG count, LONG timeout);
  HRESULT WriteString(const std::wstring& text, LONG timeout);
  HRESULT WriteBytes(const BYTE* buffer, LONG count, LONG* written, LONG timeout);
  HRESULT WriteBytesNoPoll(SAFEARRAY* array, LONG count, LONG timeout);
  HRESULT WriteStringNoPoll(const std::wstring& text, LONG timeout);
  HRESULT WriteBytesNoPoll(const BYTE* buffer, LONG count, LONG* written, LONG timeout);

  // ---- Forwards: the session operation of the same name and arguments.
  HRESULT WriteString(const wchar_t* text, bool flush, LONG timeout);
  // The variant's type picks the form: VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8;
  // any other type is E_INVALIDARG and nothing is written.
  HRESULT WriteNumber(const VARIANT& value, bool flush, LONG timeout);
  template <NodeForwardedNumber T>
  HRESULT WriteNumber(T value, bool flush, LONG timeout);
  // An array variant, a VT_BYREF one through its reference; any other
  // variant is E_INVALIDARG.
  HRESULT WriteList(const VARIANT& values, const std::wstring& separator, bool flush, LONG timeout);
  // The count is not passed on: the array's bounds give it.
  HRESULT WriteList(SAFEARRAY* array, LONG count_unused, const std::wstring& separator, bool flush, LONG timeout);
  template <NodeForwardedNumber T>
  HRESULT WriteList(const T* values, LONG count, const std::wstring& separator, bool flush, LONG timeout);
  HRESULT WriteBlock(const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout);
  HRESULT WriteBlock(const std::wstring& command, const VARIANT& values, bool flush, LONG timeout);
  template <NodeBlockElement T>
  HRESULT WriteBlock(const std::wstring& command, const T* values, LONG count, bool flush, LONG timeout);
  HRESULT ReadString(std::wstring* text, LONG timeout);
  HRESULT ReadString(BSTR* text, LONG timeout);
  // Reads a double, whatever *value held, and stores it as VT_R8 after
  // clearing *value; E_POINTER for a null value, after the read.
  HRESULT ReadNumber(VARIANT* value, bool flush_to_end, LONG timeout);
  template <NodeForwardedNumber T>
  HRESULT ReadNumber(T* value, bool flush_to_end, LONG timeout);
  // element_type: VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8, and for lists VT_BSTR;
  // any other type is E_INVALIDARG and nothing is read. The variant forms
  // store the array read as VT_ARRAY of its element type after clearing
  // *values; E_POINTER for a null variant, after the read.
  HRESULT ReadList(SAFEARRAY** array, VARTYPE element_type, const std::wstring& separators, LONG timeout);
  HRESULT ReadList(VARIANT* values, VARTYPE element_type, const std::wstring& separators, LONG timeout);
  HRESULT ReadList(BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout);
  template <NodeForwardedNumber T>
  HRESULT ReadList(T* values, LONG count, LONG* ret_count, const std::wstring& separators, LONG timeout);
  HRESULT ReadBlock(SAFEARRAY** array, VARTYPE element_type, bool seek_header, bool flush_to_end, LONG timeout);
  HRESULT ReadBlock(VARIANT* values, VARTYPE element_type, bool seek_header, bool flush_to_end, LONG timeout);
  template <NodeForwardedNumber T>
  HRESULT ReadBlock(T* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end, LONG timeout);
  HRESULT FlushWrite(bool send_end, LONG timeout);
  HRESULT FlushRead(LONG timeout);
  // mask 16 is the read buffer, 32 the write buffer, 48 both; any other mask
  // is E_INVALIDARG.
  HRESULT SetBufferSize(LONG mask, LONG size);

 protected:
  ~CNodeCommands() = default;
  HRESULT QueryCommandInto(ReplyStorage storage, void* destination, LONG timeout);
  // Every query the driver makes itself (the model's members, the utility
  // operations, Initialize's identification) runs here. First the session
  // finds its place (IIoSession::FindReplyPlace): what has arrived unread is
  // dropped without waiting, and a session out of step sends the identity
  // query as a marker and drops every message up to its answer, which must be
  // the identity Initialize kept, within the query's timeout. Then `exchange`
  // sends the command and reads the answer, and after an exchange that
  // succeeded the rest of the reply's message is discarded (bounded by the
  // reply limit, as Scanf's discard is). A query that did not end cleanly (any
  // failure of the exchange or the discard, a reply that does not parse among
  // them) leaves the session out of step. So neither a reply with more than
  // the driver reads, nor a second line, nor one that came after its query
  // gave up becomes the answer to a later query. Returns the exchange's
  // result, or the failure of the search or the discard.
  template <class Exchange>
  HRESULT OwnQuery(LONG timeout, Exchange&& exchange) {
    RETURN_IF_FAILED(FindReplyPlace(timeout));
    return EndOwnQuery(exchange(*GetIoSession()), timeout);
  }
  // The tops of the pending stacks; the empty text when a stack is empty.
  virtual const std::wstring& TopCommand() const = 0;
  virtual const std::wstring& TopReplyFormat() const = 0;
  // The display name of the call in progress ("" outside a call) and the
  // instrument model, which choose the enumeration table.
  virtual std::wstring CommandMemberKey() = 0;
  virtual std::wstring CommandModel() = 0;
  // The identity reply Initialize kept, the answer to the marker a session
  // out of step sends; empty before it is known.
  virtual std::wstring_view KeptIdentity() = 0;

 private:
  HRESULT FindReplyPlace(LONG timeout);
  HRESULT EndOwnQuery(HRESULT exchanged, LONG timeout);
  // Whether the reply format stores one value of the storage; the last pair
  // found to match is kept, since a member asks with its own pair each time.
  bool ReplyFormatFits(const std::wstring& reply_format, ReplyStorage storage);

  std::wstring fitting_reply_format_;
  ReplyStorage fitting_storage_ = ReplyStorage::kByte;
  bool fitting_known_ = false;
};
