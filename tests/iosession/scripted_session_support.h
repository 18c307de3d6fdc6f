// SessionFixture: an open CScriptedSession with its reporter, poller and
// enumeration formatter, for the session tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_error_reporter.h"
#include "scan_fixture_support.h"
#include "tests/iosession/scripted_session_double_support.h"

namespace iosession_test {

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
