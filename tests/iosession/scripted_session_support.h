// CScriptedSession: the generic session over a scripted low-level I/O. The
// operations CIoSession leaves abstract move bytes through a
// CScriptedLowLevelIo (exact bytes, END flags, read statuses) and record the
// timeout calls; the status poller counts the polls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/i_instr_error_poller.h"
#include "contracts/keep_timeout.h"
#include "iosession/io_session.h"
#include "recording_error_reporter.h"
#include "tests/formattedio/scan_fixture_support.h"
#include "tests/formattedio/scripted_low_level_io_support.h"

namespace iosession_test {

using formattedio_test::CScriptedLowLevelIo;

class CCountingPoller final : public IInstrErrorPoller {
 public:
  HRESULT PollInstrumentErrors() override {
    ++polls;
    return result;
  }
  int polls = 0;
  HRESULT result = S_OK;
};

class CScriptedSession final : public CIoSession {
 public:
  CScriptedLowLevelIo io;
  // "GetTimeout", "SetTimeout(500)" in order.
  std::vector<std::string> timeout_calls;
  LONG timeout = 2000;

  HRESULT ReadStatusByte(SHORT* status_byte) override;
  HRESULT Clear() override;
  HRESULT SetTimeout(LONG milliseconds) override;
  HRESULT GetTimeout(LONG* milliseconds) override;
  HRESULT SetTerminationCharacter(BYTE character) override;
  HRESULT GetTerminationCharacter(BYTE* character) override;
  HRESULT SetTerminationCharacterEnabled(bool enabled) override;
  HRESULT GetTerminationCharacterEnabled(bool* enabled) override;
  HRESULT LockResource(LONG access_mode, LONG timeout, const std::wstring& requested_key,
                       std::wstring* access_key) override;
  HRESULT UnlockResource() override;
  HRESULT SetSendEndEnabled(bool enabled) override;
  HRESULT GetSendEndEnabled(bool* enabled) override;

#define VQ_SCRIPTED_NO_POLL_FORM(Name, Params, Args, PollWhen) \
  HRESULT Name Params override { return io.Name Args; }
#define VQ_SCRIPTED_NO_POLL_FAMILY(Family, Forms) Forms(VQ_SCRIPTED_NO_POLL_FORM, Family##NoPoll)
  VQ_LOW_LEVEL_IO_POLLED_FAMILIES(VQ_SCRIPTED_NO_POLL_FAMILY)
#undef VQ_SCRIPTED_NO_POLL_FAMILY
#undef VQ_SCRIPTED_NO_POLL_FORM
};

// An open session with its reporter, poller and enumeration formatter. The
// read terminator is "\n" unless a test changes it.
class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session_.Initialize(L"TEST", &poller_, &reporter_, &enums_), S_OK); }

  // Every byte sent, in order, and whether the last write carried END.
  std::string Wire() const;
  bool LastWriteEnded() const { return !session_.io.writes.empty() && session_.io.writes.back().send_end; }
  // The message ids reported, in order.
  std::vector<LONG> ReportIds() const;
  // A reply message, and a sentinel message behind it that the read must not touch.
  void Reply(const std::string& bytes, size_t chunk = 1u << 20) {
    session_.io.AddMessage(bytes, chunk);
    session_.io.AddMessage(kSentinel);
  }
  bool SentinelUntouched() const {
    return !session_.io.Pending().empty() && session_.io.Pending().front().bytes == kSentinel;
  }

  static constexpr const char* kSentinel = "SENTINEL\n";
  CScriptedSession session_;
  CRecordingErrorReporter reporter_;
  CCountingPoller poller_;
  formattedio_test::CFakeEnumFormatter enums_;
};


}  // namespace iosession_test
