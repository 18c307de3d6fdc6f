// The command layer's own operations: the pending command, the queries and
// prints with fixed flush and timeout arguments, and the raw string read.
#include "driver/node_commands.h"

#include <cstdarg>

#include "contracts/polled_forms.h"
#include "driver/enum_tables.h"
#include "iosession/i_io_session.h"
#include "platform/bstr.h"
#include "platform/reply_insert.h"

namespace {

// Hands a copy of a variadic operation's list to `use`, the way the session's
// V forms take it (by address, advanced in place).
template <class Use>
HRESULT WithArgs(va_list args, Use&& use) {
  // The session's V forms advance the list through the pointer they get, so they get a copy. The
  // caller's list stays where it was, and the caller can still va_end it. va_copy must be paired
  // with this va_end.
  va_list copy;
  va_copy(copy, args);
  const HRESULT hr = use(&copy);
  va_end(copy);
  return hr;
}

// The format printed with the arguments (session timeout), then flushed with END.
HRESULT PrintFlushed(IIoSession& session, const std::wstring& format, va_list args, bool poll) {
  // If the print fails, the error is returned before anything is flushed. poll picks only the
  // print form; the flush that follows is the same either way.
  RETURN_IF_FAILED(WithArgs(args, [&](va_list* list) {
    return poll ? session.VPrintf(format, list, kKeepTimeout) : session.VPrintfNoPoll(format, list, kKeepTimeout);
  }));
  // This runs only after a print that succeeded. true asks the session to send END with the flush,
  // using the session's own timeout.
  return session.FlushWrite(true, kKeepTimeout);
}

// Puts the session's read terminator back when the read ends, however it ends.
class ReadTerminatorScope {
 public:
  // The terminator is saved at construction, so the scope must be made before the caller changes
  // it. Copying is deleted so the saved value is restored once only.
  explicit ReadTerminatorScope(IIoSession& session) : session_(session), saved_(session.GetReadTerminator()) {}
  ReadTerminatorScope(const ReadTerminatorScope&) = delete;
  ReadTerminatorScope& operator=(const ReadTerminatorScope&) = delete;
  // This runs on every way out of the enclosing scope, including a failed or timed-out read.
  ~ReadTerminatorScope() { session_.SetReadTerminator(saved_); }

 private:
  IIoSession& session_;
  std::wstring saved_;
};

// The session reads through a variable argument list; the destination enters
// it only here, after its type was checked against the format.
HRESULT ScanOne(IIoSession& session, const std::wstring& format, LONG timeout, ...) {
  // The destination is the one variadic argument, anchored on timeout. VScanf takes the list by
  // address, as the V forms in WithArgs do.
  va_list args;
  va_start(args, timeout);
  const HRESULT hr = session.VScanf(format, &args, timeout);
  va_end(args);
  return hr;
}

}  // namespace

// The leading parameter exists only to anchor va_start. The pending command is the format, and the
// values follow it.
HRESULT CNodeCommands::WriteCommandf(LONG unused, ...) {
  va_list args;
  va_start(args, unused);
  const HRESULT hr = PrintFlushed(*GetIoSession(), TopCommand(), args, true);
  va_end(args);
  return hr;
}

HRESULT CNodeCommands::WriteCommandfNoPoll(LONG unused, ...) {
  va_list args;
  va_start(args, unused);
  const HRESULT hr = PrintFlushed(*GetIoSession(), TopCommand(), args, false);
  va_end(args);
  return hr;
}

// true flushes after the text; kKeepTimeout leaves the session's timeout in force.
HRESULT CNodeCommands::WriteCommand() { return GetIoSession()->WriteString(TopCommand(), true, kKeepTimeout); }

HRESULT CNodeCommands::WriteCommandNoPoll() {
  return GetIoSession()->WriteStringNoPoll(TopCommand(), true, kKeepTimeout);
}

// The marker is the identity query: its answer is known, and asking it
// changes nothing in the instrument.
HRESULT CNodeCommands::FindReplyPlace(LONG timeout) {
  // The session gets the query's timeout, so the search for the marker's answer is bounded by the
  // same limit as the query itself.
  return GetIoSession()->FindReplyPlace(L"*IDN?", KeptIdentity(), timeout);
}

HRESULT CNodeCommands::EndOwnQuery(HRESULT exchanged, LONG timeout) {
  // The rest of the reply is discarded only after an exchange that succeeded; a failed exchange is
  // carried as the failure. For example, S_OK followed by a FlushRead failure returns that failure
  // and marks the session out of step. A failed exchange returns its own result, and is marked
  // too.
  const HRESULT discarded = SUCCEEDED(exchanged) ? GetIoSession()->FlushRead(timeout) : exchanged;
  if (FAILED(discarded)) GetIoSession()->MarkOutOfStep();
  return FAILED(discarded) ? discarded : exchanged;
}

bool CNodeCommands::ReplyFormatFits(const std::wstring& reply_format, ReplyStorage storage) {
  // Cache hit: the same pair as the last match is accepted without checking the format again.
  if (fitting_known_ && storage == fitting_storage_ && reply_format == fitting_reply_format_) return true;
  // A pair that does not fit is never cached, and the last match stays cached.
  if (!ReplyFormatStores(reply_format, storage)) return false;
  fitting_known_ = false;  // stays so if the copy cannot be made
  fitting_reply_format_ = reply_format;
  fitting_storage_ = storage;
  fitting_known_ = true;
  return true;
}

// The command was formatted once by its entry, so it goes out as text: the
// destination belongs to the reply format alone.
HRESULT CNodeCommands::QueryCommandInto(ReplyStorage storage, void* destination, LONG timeout) {
  // The check runs before OwnQuery, so a mismatch sends nothing and leaves the session's step
  // state alone.
  const std::wstring& reply_format = TopReplyFormat();
  if (!ReplyFormatFits(reply_format, storage)) return E_UNEXPECTED;
  return OwnQuery(timeout, [&](IIoSession& session) {
    // Here the write uses the query's timeout, as the scan does.
    RETURN_IF_FAILED(session.WriteStringNoPoll(TopCommand(), true, timeout));
    // The destination's type was matched to reply_format by ReplyFormatFits above, which is what
    // lets it pass through the untyped variadic list.
    return ScanOne(session, reply_format, timeout, destination);
  });
}

HRESULT CNodeCommands::QueryCommandString(std::wstring* reply, LONG timeout) {
  return OwnQuery(timeout, [&](IIoSession& session) {
    // Only the read uses the caller's timeout; the write keeps the session's.
    RETURN_IF_FAILED(session.WriteStringNoPoll(TopCommand(), true, kKeepTimeout));
    return session.ReadString(reply, timeout);
  });
}

// The unnamed LONG, the maximum length, is not passed on.
HRESULT CNodeCommands::QueryCommandString(BSTR* reply, LONG, LONG timeout) {
  return OwnQuery(timeout, [&](IIoSession& session) {
    RETURN_IF_FAILED(session.WriteStringNoPoll(TopCommand(), true, kKeepTimeout));
    return session.ReadString(reply, timeout);
  });
}

template <NodeNumber T>
HRESULT CNodeCommands::QueryCommandNumber(T* value, LONG timeout) {
  return OwnQuery(timeout, [&](IIoSession& session) {
    RETURN_IF_FAILED(session.WriteStringNoPoll(TopCommand(), true, kKeepTimeout));
    // true has the session discard what follows the number.
    return session.ReadNumber(value, true, timeout);
  });
}

// A word the table lacks fails the query, so the session goes out of step:
// a second line may follow it.
HRESULT CNodeCommands::QueryCommandEnum(SHORT* value, LONG timeout) {
  // A null pointer is rejected before anything is sent. *value is zeroed so that a failed query
  // leaves 0.
  if (!value) return E_POINTER;
  *value = 0;
  return OwnQuery(timeout, [&](IIoSession& session) {
    // CBstr holds the reply and frees it on every return from the lambda.
    CBstr reply;
    RETURN_IF_FAILED(session.WriteStringNoPoll(TopCommand(), true, kKeepTimeout));
    const HRESULT hr = session.ReadString(reply.ReleaseAndGetAddressOf(), timeout);
    if (FAILED(hr)) return hr;
    const std::wstring member = CommandMemberKey();
    // The table is looked up under "VARIANT_BOOL" for the member in progress. A null converter
    // takes the unrecognized-string path below.
    const IEnumCommandConverter* converter = GetEnumCommandConverter(L"VARIANT_BOOL", member);
    LONG word_value = 0;
    // Conversion depends on the model. For example, the reply "1" gives word_value -1, which is
    // stored as SHORT -1.
    if (converter && converter->FromCommand(CommandModel(), reply.View(), &word_value)) {
      *value = static_cast<SHORT>(word_value);
      return hr;
    }
    // The reporter's result becomes the exchange's result, which EndOwnQuery then handles.
    return GetErrorReporter()->ReportUnexpectedResponse(L"Method " + member + L" received unrecognized string '" +
                                                        ReplyInsert(reply.View()) + L"'.");
  });
}

HRESULT CNodeCommands::Clear() { return GetIoSession()->Clear(); }

HRESULT CNodeCommands::ReadStatusByte(LONG* value) {
  SHORT status = 0;
  // The read happens before the null check, so a null value still consumes the status byte.
  RETURN_IF_FAILED(GetIoSession()->ReadStatusByte(&status));
  if (!value) return E_POINTER;
  *value = status;
  return S_OK;
}

HRESULT CNodeCommands::SetTimeout(LONG milliseconds) { return GetIoSession()->SetTimeout(milliseconds); }
HRESULT CNodeCommands::GetTimeout(LONG* milliseconds) { return GetIoSession()->GetTimeout(milliseconds); }

// The format is copied because PrintFlushed takes a std::wstring. va_start anchors on format
// itself.
HRESULT CNodeCommands::Printf(const wchar_t* format, ...) {
  const std::wstring text(format);
  va_list args;
  va_start(args, format);
  const HRESULT hr = PrintFlushed(*GetIoSession(), text, args, true);
  va_end(args);
  return hr;
}

HRESULT CNodeCommands::PrintfNoPoll(const wchar_t* format, ...) {
  const std::wstring text(format);
  va_list args;
  va_start(args, format);
  const HRESULT hr = PrintFlushed(*GetIoSession(), text, args, false);
  va_end(args);
  return hr;
}

HRESULT CNodeCommands::QueryText(const std::wstring& command, std::wstring* text, LONG* count, LONG timeout) {
  return OwnQuery(timeout, [&](IIoSession& session) {
    // The command is passed as the write format with no values. count and text follow in the order
    // the reply format reads them.
    return session.QueryfWithTimeout(command.c_str(), L"%#$Cs", timeout, count, text);
  });
}

template <NodeNumber T>
HRESULT CNodeCommands::QueryNumber(const std::wstring& command, T* value, LONG timeout) {
  // The session writes and reads itself; true discards the rest of the reply.
  return OwnQuery(timeout, [&](IIoSession& session) { return session.QueryNumber(command, value, true, timeout); });
}

// max_length_unused only anchors va_start.
HRESULT CNodeCommands::PrintfReadString(const wchar_t* format, BSTR* text, LONG max_length_unused, ...) {
  const std::wstring printed(format);
  va_list args;
  va_start(args, max_length_unused);
  // args is ended only after OwnQuery returns, so the list stays valid throughout the exchange. If
  // the place search fails, nothing is printed.
  const HRESULT hr = OwnQuery(kKeepTimeout, [&](IIoSession& session) {
    // The print does not poll; only the read does.
    RETURN_IF_FAILED(PrintFlushed(session, printed, args, false));
    return session.ReadString(text, kKeepTimeout);
  });
  va_end(args);
  return hr;
}

template <NodeNumber T>
HRESULT CNodeCommands::PrintfReadNumber(const wchar_t* format, T* value, ...) {
  const std::wstring printed(format);
  va_list args;
  // value is the last named parameter, so the variadic values start after it.
  va_start(args, value);
  const HRESULT hr = OwnQuery(kKeepTimeout, [&](IIoSession& session) {
    RETURN_IF_FAILED(PrintFlushed(session, printed, args, false));
    return session.ReadNumber(value, true, kKeepTimeout);
  });
  va_end(args);
  return hr;
}

HRESULT CNodeCommands::ReadBytes(LONG count, SAFEARRAY** array, LONG timeout) {
  // The session takes the array before the count; true discards the rest of the reply.
  return GetIoSession()->ReadBytes(array, count, true, timeout);
}

HRESULT CNodeCommands::ReadBytes(BYTE* buffer, LONG count, LONG* read, LONG timeout) {
  return GetIoSession()->ReadBytes(buffer, count, read, true, timeout);
}

// The unnamed LONG is ignored. A read that is not raw leaves the terminator untouched.
HRESULT CNodeCommands::ReadStringRaw(BSTR* text, LONG, LONG timeout, bool raw) {
  IIoSession* session = GetIoSession();
  if (!raw) return session->ReadString(text, timeout);
  // The scope is made before the terminator is cleared, so the saved value is the caller's.
  ReadTerminatorScope restore(*session);
  session->SetReadTerminator(L"");
  return session->ReadString(text, timeout);
}

HRESULT CNodeCommands::WriteBytes(SAFEARRAY* array, LONG count, LONG timeout) {
  // nullptr: the number of bytes written is not reported back.
  return GetIoSession()->WriteBytes(array, count, nullptr, true, timeout);
}

HRESULT CNodeCommands::WriteString(const std::wstring& text, LONG timeout) {
  // Every write in this group passes true, so it is flushed.
  return GetIoSession()->WriteString(text, true, timeout);
}

HRESULT CNodeCommands::WriteBytes(const BYTE* buffer, LONG count, LONG* written, LONG timeout) {
  return GetIoSession()->WriteBytes(buffer, count, written, true, timeout);
}

HRESULT CNodeCommands::WriteBytesNoPoll(SAFEARRAY* array, LONG count, LONG timeout) {
  return GetIoSession()->WriteBytesNoPoll(array, count, nullptr, true, timeout);
}

HRESULT CNodeCommands::WriteStringNoPoll(const std::wstring& text, LONG timeout) {
  return GetIoSession()->WriteStringNoPoll(text, true, timeout);
}

HRESULT CNodeCommands::WriteBytesNoPoll(const BYTE* buffer, LONG count, LONG* written, LONG timeout) {
  return GetIoSession()->WriteBytesNoPoll(buffer, count, written, true, timeout);
}

// The templates are defined in this file, so each member is instantiated here for every element
// type; TName is not used.
#define VQ_NODE_NUMBER_OPERATIONS(TName, T)                                                     \
  template HRESULT CNodeCommands::QueryCommandNumber<T>(T*, LONG);                              \
  template HRESULT CNodeCommands::QueryNumber<T>(const std::wstring&, T*, LONG);                \
  template HRESULT CNodeCommands::PrintfReadNumber<T>(const wchar_t*, T*, ...);
// Every type VQ_IO_ELEMENT_TYPES supplies must satisfy NodeNumber, or these instantiations fail to
// compile.
VQ_IO_ELEMENT_TYPES(VQ_NODE_NUMBER_OPERATIONS)
#undef VQ_NODE_NUMBER_OPERATIONS
