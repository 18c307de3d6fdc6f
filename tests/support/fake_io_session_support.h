// CRecordingSession: a session that records every call and answers from a
// script. Its polling forms are the product's generic ones (poll_rule.h) over
// recording NoPoll forms, so a test sees exactly which NoPoll overload and
// which poll a polling form runs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "iosession/i_io_session.h"
#include "contracts/i_low_level_io.h"
#include "iosession/poll_rule.h"

template <class... A>
void IgnoreArgs(const A&...) {}

// Puts a reply's bytes on the wire, as a double's byte read delivers them:
// the narrow form of `reply`, at most `count` bytes into `buffer`. Returns the
// bytes written.
LONG CopyReplyBytes(std::wstring_view reply, BYTE* buffer, LONG count);

// A NoPoll form records its full signature, e.g.
// "WriteNumberNoPoll (BYTE value, bool flush, LONG timeout)", and answers the
// result scripted for its name.
#define VQ_FAKE_NO_POLL_FORM(Name, Params, Args, PollWhen) \
  HRESULT Name Params override {                           \
    IgnoreArgs Args;                                       \
    return Answer(#Name " " #Params, #Name);               \
  }
#define VQ_FAKE_NO_POLL_FAMILY(Family, Forms) Forms(VQ_FAKE_NO_POLL_FORM, Family##NoPoll)

class CRecordingSession : public IIoSession, public ILowLevelIo {
 public:
  // Every call in order: "GetTimeout", "SetTimeout(500)", "PollInstrumentStatus",
  // NoPoll signatures, or the bare name of any other operation.
  std::vector<std::string> calls;
  // Answers by operation name (e.g. "PollInstrumentStatus", "GetTimeout",
  // "ReadNumberNoPoll"); S_OK when none is scripted.
  std::map<std::string, HRESULT, std::less<>> results;
  // GetTimeout's answer; SetTimeout stores into it.
  LONG timeout = 2000;
  std::wstring read_terminator = L"\n";
  std::wstring write_terminator = L"\n";
  bool swap_bytes = true;

  // Records `call` and answers the result scripted for `name`.
  HRESULT Answer(std::string call, std::string_view name);

  HRESULT Initialize(const std::wstring& resource, IInstrErrorPoller* poller, IErrorReporter* reporter,
                     IEnumFormatter* enum_formatter) override;
  HRESULT Close() override;
  HRESULT ReadStatusByte(SHORT* status_byte) override;
  HRESULT Clear() override;
  std::wstring GetReadTerminator() override;
  void SetReadTerminator(const std::wstring& text) override;
  std::wstring GetWriteTerminator() override;
  void SetWriteTerminator(const std::wstring& text) override;
  bool GetSwapBytes() override;
  void SetSwapBytes(bool swap) override;
  HRESULT SetTimeout(LONG milliseconds) override;
  HRESULT GetTimeout(LONG* milliseconds) override;
  HRESULT SetTerminationCharacter(BYTE character) override;
  HRESULT GetTerminationCharacter(BYTE* character) override;
  HRESULT SetTerminationCharacterEnabled(bool enabled) override;
  HRESULT GetTerminationCharacterEnabled(bool* enabled) override;
  HRESULT SetBufferSize(LONG mask, LONG size) override;
  HRESULT GetReadBufferSize(LONG* size) override;
  HRESULT GetWriteBufferSize(LONG* size) override;
  HRESULT FlushWrite(bool send_end, LONG timeout) override;
  HRESULT FlushRead(LONG timeout) override;
  HRESULT FindReplyPlace(std::wstring_view marker_query, std::wstring_view marker_reply, LONG timeout) override;
  void MarkOutOfStep() override;
  HRESULT LockResource(LONG access_mode, LONG timeout, const std::wstring& requested_key,
                       std::wstring* access_key) override;
  HRESULT UnlockResource() override;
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
  HRESULT QueryfWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout,
                            ...) override;
  HRESULT QueryfNoPollWithTimeout(const wchar_t* write_format, const wchar_t* read_format, LONG timeout,
                                  ...) override;
  HRESULT VQueryf(const std::wstring& write_format, const std::wstring& read_format, va_list* args,
                  LONG timeout) override;
  HRESULT VQueryfNoPoll(const std::wstring& write_format, const std::wstring& read_format, va_list* args,
                        LONG timeout) override;

  HRESULT SetSendEndEnabled(bool enabled) override;
  HRESULT GetSendEndEnabled(bool* enabled) override;

  VQ_IOSESSION_POLLED_FAMILIES(VQ_DEFINE_POLLING_FAMILY)
  VQ_IOSESSION_POLLED_FAMILIES(VQ_FAKE_NO_POLL_FAMILY)
  VQ_LOW_LEVEL_IO_POLLED_FAMILIES(VQ_DEFINE_POLLING_FAMILY)
  VQ_LOW_LEVEL_IO_POLLED_FAMILIES(VQ_FAKE_NO_POLL_FAMILY)
};
