/*
 * Implements the recording test session: almost every operation appends a text to calls and
 * returns the HRESULT scripted in results under its name, or S_OK. Output parameters are left
 * unwritten except GetTimeout's. The terminator and byte-swap accessors only read or write plain
 * fields and record nothing. CopyReplyBytes turns a wide reply into the narrow bytes a read
 * receives.
 */
#include "fake_io_session_support.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/text_encoding.h"

LONG CopyReplyBytes(std::wstring_view reply, BYTE* buffer, LONG count) {
  // Clips the reply to `count` characters before narrowing, and a negative count becomes 0, so
  // "12.5\n" with count 3 narrows just "12."; the count returned is the size of the narrowed text.
  const std::string bytes = WideToNarrow(reply.substr(0, static_cast<size_t>(std::max<LONG>(count, 0))));
  std::memcpy(buffer, bytes.data(), bytes.size());
  return static_cast<LONG>(bytes.size());
}

// The recorded call and the lookup key can differ: SetTimeout and the NoPoll forms record their
// argument or signature but are looked up by bare name.
HRESULT CRecordingSession::Answer(std::string call, std::string_view name) {
  calls.push_back(std::move(call));
  // results uses std::less<>, so the string_view key is looked up without building a std::string.
  const auto it = results.find(name);
  return it == results.end() ? S_OK : it->second;
}

// The resource and the three collaborators are discarded; only the call is recorded.
HRESULT CRecordingSession::Initialize(const std::wstring&, IInstrErrorPoller*, IErrorReporter*, IEnumFormatter*) {
  return Answer("Initialize", "Initialize");
}
HRESULT CRecordingSession::Close() { return Answer("Close", "Close"); }
HRESULT CRecordingSession::ReadStatusByte(SHORT*) { return Answer("ReadStatusByte", "ReadStatusByte"); }
HRESULT CRecordingSession::Clear() { return Answer("Clear", "Clear"); }

// These accessors touch only their fields and leave calls unchanged, so tests can set them without
// disturbing the recorded sequence.
std::wstring CRecordingSession::GetReadTerminator() { return read_terminator; }
void CRecordingSession::SetReadTerminator(const std::wstring& text) { read_terminator = text; }
std::wstring CRecordingSession::GetWriteTerminator() { return write_terminator; }
void CRecordingSession::SetWriteTerminator(const std::wstring& text) { write_terminator = text; }
bool CRecordingSession::GetSwapBytes() { return swap_bytes; }
void CRecordingSession::SetSwapBytes(bool swap) { swap_bytes = swap; }

HRESULT CRecordingSession::SetTimeout(LONG milliseconds) {
  // Stored before answering, so a scripted failure of SetTimeout still changes what GetTimeout
  // later returns.
  timeout = milliseconds;
  return Answer("SetTimeout(" + std::to_string(milliseconds) + ")", "SetTimeout");
}
HRESULT CRecordingSession::GetTimeout(LONG* milliseconds) {
  const HRESULT hr = Answer("GetTimeout", "GetTimeout");
  // On a scripted failure the caller's value is left as it was; otherwise it receives the stored
  // timeout, 2000 until a SetTimeout.
  if (SUCCEEDED(hr)) *milliseconds = timeout;
  return hr;
}

HRESULT CRecordingSession::SetTerminationCharacter(BYTE) {
  return Answer("SetTerminationCharacter", "SetTerminationCharacter");
}
// The output byte is never written; the caller sees whatever it passed in.
HRESULT CRecordingSession::GetTerminationCharacter(BYTE*) {
  return Answer("GetTerminationCharacter", "GetTerminationCharacter");
}
HRESULT CRecordingSession::SetTerminationCharacterEnabled(bool) {
  return Answer("SetTerminationCharacterEnabled", "SetTerminationCharacterEnabled");
}
HRESULT CRecordingSession::GetTerminationCharacterEnabled(bool*) {
  return Answer("GetTerminationCharacterEnabled", "GetTerminationCharacterEnabled");
}
HRESULT CRecordingSession::SetSendEndEnabled(bool) { return Answer("SetSendEndEnabled", "SetSendEndEnabled"); }
HRESULT CRecordingSession::GetSendEndEnabled(bool*) { return Answer("GetSendEndEnabled", "GetSendEndEnabled"); }

HRESULT CRecordingSession::SetBufferSize(LONG, LONG) { return Answer("SetBufferSize", "SetBufferSize"); }
HRESULT CRecordingSession::GetReadBufferSize(LONG*) { return Answer("GetReadBufferSize", "GetReadBufferSize"); }
HRESULT CRecordingSession::GetWriteBufferSize(LONG*) { return Answer("GetWriteBufferSize", "GetWriteBufferSize"); }
HRESULT CRecordingSession::FlushWrite(bool, LONG) { return Answer("FlushWrite", "FlushWrite"); }
HRESULT CRecordingSession::FlushRead(LONG) { return Answer("FlushRead", "FlushRead"); }
HRESULT CRecordingSession::FindReplyPlace(std::wstring_view, std::wstring_view, LONG) {
  return Answer("FindReplyPlace", "FindReplyPlace");
}
// The method returns nothing, so the scripted result is dropped, but the call is still recorded.
void CRecordingSession::MarkOutOfStep() { static_cast<void>(Answer("MarkOutOfStep", "MarkOutOfStep")); }
// The access key output stays untouched even on success.
HRESULT CRecordingSession::LockResource(LONG, LONG, const std::wstring&, std::wstring*) {
  return Answer("LockResource", "LockResource");
}
HRESULT CRecordingSession::UnlockResource() { return Answer("UnlockResource", "UnlockResource"); }
HRESULT CRecordingSession::PollInstrumentStatus() { return Answer("PollInstrumentStatus", "PollInstrumentStatus"); }

// The format and variadic arguments are ignored; nothing is formatted or read, and only the bare
// name is recorded.
HRESULT CRecordingSession::Printf(const wchar_t*, ...) { return Answer("Printf", "Printf"); }
HRESULT CRecordingSession::PrintfNoPoll(const wchar_t*, ...) { return Answer("PrintfNoPoll", "PrintfNoPoll"); }
HRESULT CRecordingSession::VPrintf(const std::wstring&, va_list*, LONG) { return Answer("VPrintf", "VPrintf"); }
HRESULT CRecordingSession::VPrintfNoPoll(const std::wstring&, va_list*, LONG) {
  return Answer("VPrintfNoPoll", "VPrintfNoPoll");
}
HRESULT CRecordingSession::Scanf(const wchar_t*, ...) { return Answer("Scanf", "Scanf"); }
HRESULT CRecordingSession::ScanfNoPoll(const wchar_t*, ...) { return Answer("ScanfNoPoll", "ScanfNoPoll"); }
HRESULT CRecordingSession::ScanfWithTimeout(const wchar_t*, LONG, ...) {
  return Answer("ScanfWithTimeout", "ScanfWithTimeout");
}
HRESULT CRecordingSession::ScanfNoPollWithTimeout(const wchar_t*, LONG, ...) {
  return Answer("ScanfNoPollWithTimeout", "ScanfNoPollWithTimeout");
}
HRESULT CRecordingSession::VScanf(const std::wstring&, va_list*, LONG) { return Answer("VScanf", "VScanf"); }
HRESULT CRecordingSession::VScanfNoPoll(const std::wstring&, va_list*, LONG) {
  return Answer("VScanfNoPoll", "VScanfNoPoll");
}
// Each query form records a single entry, not separate write and read entries.
HRESULT CRecordingSession::Queryf(const wchar_t*, const wchar_t*, ...) { return Answer("Queryf", "Queryf"); }
HRESULT CRecordingSession::QueryfNoPoll(const wchar_t*, const wchar_t*, ...) {
  return Answer("QueryfNoPoll", "QueryfNoPoll");
}
HRESULT CRecordingSession::QueryfWithTimeout(const wchar_t*, const wchar_t*, LONG, ...) {
  return Answer("QueryfWithTimeout", "QueryfWithTimeout");
}
HRESULT CRecordingSession::QueryfNoPollWithTimeout(const wchar_t*, const wchar_t*, LONG, ...) {
  return Answer("QueryfNoPollWithTimeout", "QueryfNoPollWithTimeout");
}
HRESULT CRecordingSession::VQueryf(const std::wstring&, const std::wstring&, va_list*, LONG) {
  return Answer("VQueryf", "VQueryf");
}
HRESULT CRecordingSession::VQueryfNoPoll(const std::wstring&, const std::wstring&, va_list*, LONG) {
  return Answer("VQueryfNoPoll", "VQueryfNoPoll");
}
