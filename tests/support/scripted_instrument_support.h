// ScriptedInstrument: a session double that records the exact text of every
// command the driver sends and plays back scripted replies: text replies by
// command, and typed values for each formatted read, checked against the
// read format the driver uses.
#pragma once

#include <cstdarg>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_io_session_support.h"
#include "driver/quobel.h"

class ScriptedInstrument : public CRecordingSession {
 public:
  struct FormattedReply {
    std::wstring format;                  // the read format the driver must use
    std::function<void(va_list*)> store;  // writes the value through the destination
    HRESULT hr = S_OK;
  };

  std::vector<std::wstring> sent;
  std::map<std::wstring, std::wstring> text_replies;  // by command
  std::deque<FormattedReply> formatted_replies;
  std::wstring esr_reply = L"0";
  LONG number_reply = 0;
  LONG error_register = 5;  // what "EER?" answers
  IInstrErrorPoller* poller = nullptr;

  // A formatted reply of one value of type T.
  template <class T>
  void ReplyWith(std::wstring format, T value) {
    formatted_replies.push_back({std::move(format), [value](va_list* args) { *va_arg(*args, T*) = value; }});
  }

  // The session calls the driver's instrument-status poll after its polling
  // operations, as the real session does.
  HRESULT Initialize(const std::wstring& resource, IInstrErrorPoller* poller, IErrorReporter* reporter,
                     IEnumFormatter* enum_formatter) override;
  HRESULT PollInstrumentStatus() override;
  HRESULT WriteStringNoPoll(const std::wstring& text, bool flush, LONG timeout) override;
  HRESULT QueryStringNoPoll(const std::wstring& command, std::wstring* reply, LONG timeout) override;
  // The text reply to the last command sent, as the bytes on the wire.
  HRESULT ReadBytesNoPoll(BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end, LONG timeout) override;
  HRESULT ReadStringNoPoll(std::wstring* text, LONG timeout) override;
  HRESULT QueryNumberNoPoll(const std::wstring& command, LONG* value, bool flush_to_end, LONG timeout) override;
  HRESULT VScanf(const std::wstring& format, va_list* args, LONG timeout) override;
  HRESULT QueryfNoPoll(const wchar_t* write_format, const wchar_t* read_format, ...) override;
};

// A driver object whose session is a scripted instrument.
class InstrumentQuobel : public Quobel {
 public:
  ScriptedInstrument instrument;
  IIoSession* GetIoSession() override { return &instrument; }
};
