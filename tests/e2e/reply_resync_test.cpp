// After a driver query that failed or was disturbed (a reply late in whole or
// in part, two lines to one query, a line that does not parse, no answer at
// all, the marker's own answer late), the next driver query finds its place
// in the load's replies again: three rounds afterwards each member reads its
// own reply, through the driver object and the C interface alike.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "contracts/keep_timeout.h"
#include "port_traffic.h"
#include "sim_driver_support.h"

namespace {

constexpr HRESULT kTimedOut = MakeHResult(0x80040015);
// The session's timeout while a row disturbs the replies, and how late the
// late ones come.
constexpr LONG kShortTimeoutMs = 300;
constexpr int kLateMs = 450;
constexpr int kLaterThanTwoTimeoutsMs = 800;
// Far past any late bytes' time, for a busy machine.
constexpr auto kArrivalDeadline = std::chrono::seconds(60);

const auto Hex = HexBytes;

class ReplyResyncTest : public SimReadingsTest {
 public:
  // The rows' steps.
  IQuobel* Load() { return load(); }
  bool LoadCaughtUp() const { return sim_.WaitUntilCaughtUp(); }
  void Tell(const std::wstring& commands) {
    ASSERT_EQ(session().WriteStringNoPoll(commands, true, kKeepTimeout), S_OK);
  }
  // A query of the row: it fails, or returns its own reading.
  void VoltsOwnOrFailed() {
    double volts = -1;
    if (SUCCEEDED(load()->MeasureVoltage(&volts))) {
      EXPECT_EQ(volts, volts_) << "the voltage query read another reply";
    }
  }
  void AmpsOwnOrFailed() {
    double amps = -1;
    if (SUCCEEDED(load()->MeasureCurrent(&amps))) {
      EXPECT_EQ(amps, amps_) << "the current query read another reply";
    }
  }
  // The next measurement's reply: its first `on_time` bytes at once, the rest
  // `late_ms` later; the voltage query it answers times out.
  void VoltsTimeOutOnALateReply(int on_time, int late_ms) {
    Tell(L"SIM:LATE " + std::to_wstring(on_time) + L" " + std::to_wstring(late_ms));
    double volts = -1;
    EXPECT_EQ(load()->MeasureVoltage(&volts), kTimedOut);
  }
  // The next measurement is answered with "1.25" and a second line "99",
  // sent as `how` tells the load; the query takes the first line or fails.
  void VoltsAnsweredWithTwoLines(const std::wstring& how) {
    Tell(L"SIM:ANSWER " + Hex("1.25\r\n99\r\n") + how);
    double volts = -1;
    if (SUCCEEDED(load()->MeasureVoltage(&volts))) {
      EXPECT_EQ(volts, 1.25);
    }
  }
  // The load does not answer the next measurement, which times out.
  void VoltsUnanswered() {
    Tell(L"SIM:FAULT SILENT");
    double volts = -1;
    EXPECT_EQ(load()->MeasureVoltage(&volts), kTimedOut);
    Tell(L"SIM:FAULT NONE");
  }
  void WaitForLateBytes() {
    const auto deadline = std::chrono::steady_clock::now() + kArrivalDeadline;
    while (!BytesFromPortUnread(sim_.port()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(BytesFromPortUnread(sim_.port())) << "the late bytes never came";
  }
  // Three rounds of the measurements, and of the utility queries when asked,
  // each with its own reply.
  void ExpectOwnRounds(bool utility_queries) {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      ExpectOwnReadings(1);
      if (!utility_queries) continue;
      LONG code = -1;
      CBstr message;
      EXPECT_EQ(utility()->ErrorQuery(&code, &message), S_OK);
      EXPECT_EQ(code, 0);
      LONG result = -1;
      CBstr text;
      EXPECT_EQ(utility()->SelfTest(&result, &text), S_OK);
      EXPECT_EQ(result, 0);
    }
  }
};

struct ResyncRow {
  const char* name;
  std::function<void(ReplyResyncTest&)> disturb;
};

std::vector<ResyncRow> ResyncRows() {
  using T = ReplyResyncTest;
  return {
      {"a: a whole reply late, retried at once",
       [](T& t) {
         t.VoltsTimeOutOnALateReply(0, kLateMs);
         t.AmpsOwnOrFailed();
       }},
      {"b: only the reply's end late, retried at once",
       [](T& t) {
         t.VoltsTimeOutOnALateReply(2, kLateMs);
         t.VoltsOwnOrFailed();
       }},
      {"c: a reply later than two timeouts, two retries at once",
       [](T& t) {
         t.VoltsTimeOutOnALateReply(0, kLaterThanTwoTimeoutsMs);
         t.VoltsOwnOrFailed();
         t.AmpsOwnOrFailed();
       }},
      {"d: two lines to one query in one send",
       [](T& t) {
         t.VoltsAnsweredWithTwoLines(L"");
         ASSERT_TRUE(t.LoadCaughtUp());
         t.AmpsOwnOrFailed();
       }},
      {"d: two lines to one query in two sends, both arrived",
       [](T& t) {
         t.VoltsAnsweredWithTwoLines(L";SIM:LATE 6 0");
         ASSERT_TRUE(t.LoadCaughtUp());
         t.AmpsOwnOrFailed();
       }},
      {"e: a first line that does not parse, then a line",
       [](T& t) {
         t.Tell(L"SIM:ANSWER " + Hex("garbage\r\n77\r\n"));
         double volts = -1;
         EXPECT_TRUE(FAILED(t.Load()->MeasureVoltage(&volts)));
         ASSERT_TRUE(t.LoadCaughtUp());
         t.AmpsOwnOrFailed();
       }},
      {"f: a query the instrument never answers",
       [](T& t) {
         t.VoltsUnanswered();
         t.AmpsOwnOrFailed();
       }},
      {"g: the marker answered late, retried at once",
       [](T& t) {
         t.VoltsUnanswered();
         t.Tell(L"SIM:LATE 0 " + std::to_wstring(kLateMs));
         t.VoltsOwnOrFailed();
         t.AmpsOwnOrFailed();
       }},
      {"g: the marker answered late, retried once its answer came",
       [](T& t) {
         t.VoltsUnanswered();
         t.Tell(L"SIM:LATE 0 " + std::to_wstring(kLateMs));
         t.VoltsOwnOrFailed();
         t.WaitForLateBytes();
         t.AmpsOwnOrFailed();
       }},
  };
}

// Each row on a fresh session, with the status poll off and on; with it on,
// the rounds run ErrorQuery and SelfTest too.
TEST_F(ReplyResyncTest, AfterAFailedOrDisturbedQueryEveryLaterQueryReadsItsOwnReply) {
  for (const bool status_poll : {false, true}) {
    for (const ResyncRow& row : ResyncRows()) {
      SCOPED_TRACE(std::string(row.name) + (status_poll ? ", status poll on" : ""));
      Connect(status_poll ? L"Cache=false, QueryInstrStatus=true" : L"Cache=false");
      TakeDistinctReadings();
      ASSERT_EQ(session().SetTimeout(kShortTimeoutMs), S_OK);
      row.disturb(*this);
      ASSERT_EQ(session().SetTimeout(4000), S_OK);
      ExpectOwnRounds(status_poll);
      // The next row's Initialize starts clean on the same object.
      ASSERT_EQ(load()->Close(), S_OK);
      ASSERT_TRUE(LoadIsFree());
    }
  }
}

// A clean session's query sends its command alone; after a query the load
// never answered, the next one sends the identity query first to find its
// place, and the one after it its command alone again.
TEST_F(ReplyResyncTest, OnlyAQueryAfterAFailureSendsTheMarker) {
  Connect();
  TakeDistinctReadings();
  EXPECT_EQ(Received(), "MODE G;INP 1;A 0.25\nV?\nI?\n");
  ASSERT_EQ(session().SetTimeout(kShortTimeoutMs), S_OK);
  Tell(L"SIM:FAULT SILENT");
  double volts = -1;
  EXPECT_EQ(load()->MeasureVoltage(&volts), kTimedOut);
  Tell(L"SIM:FAULT NONE");
  ExpectOwnRounds(false);
  EXPECT_EQ(Received(), "SIM:FAULT SILENT\nV?\nSIM:FAULT NONE\n*IDN?\nV?\nI?\nV?\nI?\nV?\nI?\n");
}

}  // namespace
