/*
 * Implements the scripted instrument's overrides. Most of them first run the recording session's
 * own version and, only when that succeeds, replace its result with the scripted one, while
 * commands are appended to `sent`. ReadBytesNoPoll answers with the text reply for the last entry
 * of `sent`, and formatted reads consume formatted_replies from the front. Status polls reach the
 * driver through the poller kept at Initialize.
 */
#include "scripted_instrument_support.h"

#include <gtest/gtest.h>

HRESULT ScriptedInstrument::Initialize(const std::wstring& resource, IInstrErrorPoller* poller_in,
                                       IErrorReporter* reporter, IEnumFormatter* enum_formatter) {
  poller = poller_in;
  return CRecordingSession::Initialize(resource, poller_in, reporter, enum_formatter);
}

HRESULT ScriptedInstrument::PollInstrumentStatus() {
  RETURN_IF_FAILED(CRecordingSession::PollInstrumentStatus());
  // The driver's poll runs only after the session's own poll succeeded, and only once Initialize
  // has given a poller.
  return poller ? poller->PollInstrumentErrors() : S_OK;
}

HRESULT ScriptedInstrument::WriteStringNoPoll(const std::wstring& text, bool flush, LONG timeout) {
  sent.push_back(text);
  return CRecordingSession::WriteStringNoPoll(text, flush, timeout);
}

HRESULT ScriptedInstrument::QueryStringNoPoll(const std::wstring& command, std::wstring* reply, LONG timeout) {
  sent.push_back(command);
  const HRESULT hr = CRecordingSession::QueryStringNoPoll(command, reply, timeout);
  // An unscripted command gets an empty reply, because operator[] inserts one.
  if (SUCCEEDED(hr)) *reply = text_replies[command];
  return hr;
}

HRESULT ScriptedInstrument::ReadBytesNoPoll(BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end,
                                            LONG timeout) {
  const HRESULT hr = CRecordingSession::ReadBytesNoPoll(buffer, count, ret_count, flush_to_end, timeout);
  // Before any command has been sent, the base result stands unchanged.
  if (FAILED(hr) || sent.empty()) return hr;
  *ret_count = CopyReplyBytes(text_replies[sent.back()], buffer, count);
  return hr;
}

HRESULT ScriptedInstrument::ReadStringNoPoll(std::wstring* text, LONG timeout) {
  const HRESULT hr = CRecordingSession::ReadStringNoPoll(text, timeout);
  // The only plain read the driver makes is the status poll's.
  if (SUCCEEDED(hr)) *text = esr_reply;
  return hr;
}

HRESULT ScriptedInstrument::QueryNumberNoPoll(const std::wstring& command, LONG* value, bool flush_to_end,
                                              LONG timeout) {
  sent.push_back(command);
  const HRESULT hr = CRecordingSession::QueryNumberNoPoll(command, value, flush_to_end, timeout);
  if (SUCCEEDED(hr)) *value = number_reply;
  return hr;
}

HRESULT ScriptedInstrument::VScanf(const std::wstring& format, va_list* args, LONG) {
  calls.push_back("VScanf");
  if (formatted_replies.empty()) {
    ADD_FAILURE() << "unexpected read with the format " << testing::PrintToString(format);
    return E_FAIL;
  }
  FormattedReply reply = std::move(formatted_replies.front());
  formatted_replies.pop_front();
  EXPECT_EQ(format, reply.format);
  // A scripted failure is returned before any value is stored, and it skips the status poll; the
  // reply is used up either way.
  if (FAILED(reply.hr)) return reply.hr;
  reply.store(args);
  return PollInstrumentStatus();
}

HRESULT ScriptedInstrument::QueryfNoPoll(const wchar_t* write_format, const wchar_t* read_format, ...) {
  sent.push_back(write_format);
  calls.push_back("QueryfNoPoll");
  const auto result = results.find("QueryfNoPoll");
  if (result != results.end() && FAILED(result->second)) return result->second;
  va_list args;
  va_start(args, read_format);
  *va_arg(args, LONG*) = error_register;
  va_end(args);
  return S_OK;
}
