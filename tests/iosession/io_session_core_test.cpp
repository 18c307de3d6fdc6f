// The session core and the formatted and query families over the scripted
// low-level I/O: open and close, terminators and swap flag, the closed-session
// refusal, printf, scanf and queries with their flushes, discards and polls.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "iosession/not_open.h"
#include "tests/iosession/scripted_session_support.h"

namespace iosession_test {
namespace {

// VQueryf with the caller's own argument list.
HRESULT VQueryfOf(CIoSession& session, LONG timeout, const wchar_t* write_format, const wchar_t* read_format, ...) {
  // va_start is anchored on read_format, the last named parameter. VQueryf then gets a pointer to
  // a single list, so the write format and the read format consume their arguments from it in
  // sequence.
  va_list args;
  va_start(args, read_format);
  const HRESULT hr = session.VQueryf(write_format, read_format, &args, timeout);
  va_end(args);
  return hr;
}

// The session is never initialized. Every operation in the table must return kNotConnectedHResult,
// and the scripted I/O must record neither a write nor a read.
TEST(ClosedSession, SendsNothingAndAnswersMessage12) {
  CScriptedSession session;
  std::wstring text;
  LONG value = 0;
  BYTE raw[2] = {};
  const std::vector<std::function<HRESULT()>> operations = {
      [&] { return session.WriteString(L"X", true, kKeepTimeout); },
      [&] { return session.ReadString(&text, kKeepTimeout); },
      [&] { return session.QueryNumber(L"V?", &value, true, kKeepTimeout); },
      [&] { return session.Printf(L"X"); },
      [&] { return session.Queryf(L"V?", L"%ld", &value); },
      [&] { return session.FlushWrite(true, kKeepTimeout); },
      [&] { return session.LowLevelWrite(raw, 2, nullptr, kKeepTimeout); },
      [&] { return session.LowLevelRead(raw, 2, nullptr, kKeepTimeout); },
      [&] { return session.PollInstrumentStatus(); },
  };
  // Each closure runs once, in table order, against the same unopened session.
  for (const auto& operation : operations) EXPECT_EQ(operation(), kNotConnectedHResult);
  EXPECT_TRUE(session.io.writes.empty());
  EXPECT_TRUE(session.io.reads.empty());
}

// Settings made before Initialize: the write terminator survives both Initialize and Close.
// SetSwapBytes(false) on a closed session still reads back true, and Initialize leaves it true.
TEST(ClosedSession, KeepsTerminatorsForTheNextOpenAndAnswersTheNewSwapFlag) {
  CScriptedSession session;
  CRecordingErrorReporter reporter;
  CCountingPoller poller;
  formattedio_test::CFakeEnumFormatter enums;
  session.SetWriteTerminator(L"\r\n");
  session.SetSwapBytes(false);
  EXPECT_TRUE(session.GetSwapBytes());
  ASSERT_EQ(session.Initialize(L"R", &poller, &reporter, &enums), S_OK);
  EXPECT_EQ(session.GetWriteTerminator(), L"\r\n");
  EXPECT_TRUE(session.GetSwapBytes());
  EXPECT_EQ(session.WriteString(L"X", true, kKeepTimeout), S_OK);
  // WriteString with its flag set appends the terminator that was set before opening, giving
  // "X\r\n".
  EXPECT_EQ(session.io.writes.back().bytes, "X\r\n");
  session.Close();
  EXPECT_EQ(session.GetWriteTerminator(), L"\r\n");
}

class SessionCore : public SessionFixture {};

// The E_POINTER answer for a null poller leaves the buffered "abc" in place. The later flush still
// sends it with the "\n" terminator.
TEST_F(SessionCore, InitializeWithANullCallBackChangesNothing) {
  ASSERT_EQ(session_.WriteString(L"abc", false, kKeepTimeout), S_OK);
  EXPECT_EQ(session_.Initialize(L"R", nullptr, &reporter_, &enums_), E_POINTER);
  EXPECT_EQ(session_.FlushWrite(true, kKeepTimeout), S_OK);
  EXPECT_EQ(Wire(), "abc\n");
}

// Initializing an open session again discards the buffered "abc", so the flush sends nothing, and
// the swap flag returns to true.
TEST_F(SessionCore, InitializeAgainDropsWaitingBytesAndResetsTheSwapFlag) {
  ASSERT_EQ(session_.WriteString(L"abc", false, kKeepTimeout), S_OK);
  session_.SetSwapBytes(false);
  ASSERT_EQ(session_.Initialize(L"R", &poller_, &reporter_, &enums_), S_OK);
  EXPECT_TRUE(session_.GetSwapBytes());
  EXPECT_EQ(session_.FlushWrite(true, kKeepTimeout), S_OK);
  EXPECT_EQ(Wire(), "");
}

// PrintfNoPoll only buffers; nothing reaches the wire until FlushWrite. The fake enum formatter
// turns 2 into "R". Printf writes at once and polls once.
TEST_F(SessionCore, PrintfNoPollWaitsForTheFlushAndPrintfSendsAndPolls) {
  ASSERT_EQ(session_.PrintfNoPoll(L"MODE %{QuobelModeEnum}s", 2), S_OK);
  EXPECT_EQ(Wire(), "");
  ASSERT_EQ(session_.FlushWrite(true, kKeepTimeout), S_OK);
  EXPECT_EQ(Wire(), "MODE R\n");
  EXPECT_TRUE(LastWriteEnded());
  EXPECT_EQ(poller_.polls, 0);
  ASSERT_EQ(session_.Printf(L"V %d", 5), S_OK);
  EXPECT_EQ(Wire(), "MODE R\nV 5\n");
  EXPECT_EQ(poller_.polls, 1);
}

// "1,2\n": the first %ld takes 1 and leaves ",2", so it answers S_MORE_DATA; the second call
// consumes the rest. Scanf reads 3, discards ",4" and polls.
TEST_F(SessionCore, ScanfNoPollLeavesTheRestAndScanfDiscardsItAndPolls) {
  session_.io.AddMessage("1,2\n");
  LONG value = 0;
  EXPECT_EQ(session_.ScanfNoPoll(L"%ld", &value), S_MORE_DATA);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(session_.ScanfNoPoll(L",%ld", &value), S_OK);
  EXPECT_EQ(value, 2);
  Reply("3,4\n");
  EXPECT_EQ(session_.Scanf(L"%ld", &value), S_OK);
  EXPECT_EQ(poller_.polls, 1);
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(SessionCore, QueryfDiscardsAnEarlierReplyAndTakesBothFormatsFromOneList) {
  session_.io.AddMessage("old,reply\n");
  LONG value = 0;
  // %3c takes "old" and leaves ",reply\n" pending. Queryf must discard that leftover before it
  // sends, or it would parse the stale reply instead of "42". 7 and &got both come from its one
  // argument list.
  ASSERT_EQ(session_.ScanfNoPoll(L"%3c", reinterpret_cast<char*>(&value)), S_MORE_DATA);
  session_.io.AddMessage("42\n");
  LONG got = 0;
  EXPECT_EQ(session_.Queryf(L"LEVEL? %d", L"%ld", 7, &got), S_OK);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(Wire(), "LEVEL? 7\n");
  EXPECT_EQ(poller_.polls, 1);
}

TEST_F(SessionCore, QueryfWithTimeoutSetsItForTheQueryAndItsPoll) {
  session_.io.AddMessage("1\n");
  LONG got = 0;
  EXPECT_EQ(session_.QueryfWithTimeout(L"X?", L"%ld", 10000, &got), S_OK);
  // QueryfWithTimeout reads the current timeout, sets 10000 and restores 2000. Plain Queryf never
  // touches the timeout.
  EXPECT_EQ(session_.timeout_calls,
            (std::vector<std::string>{"GetTimeout", "SetTimeout(10000)", "SetTimeout(2000)"}));
  session_.timeout_calls.clear();
  session_.io.AddMessage("1\n");
  EXPECT_EQ(session_.Queryf(L"X?", L"%ld", &got), S_OK);
  EXPECT_TRUE(session_.timeout_calls.empty());
}

// A query whose reply still has bytes returns S_MORE_DATA without a poll: the
// poll's exchange would take the rest of the reply for its answer and every
// later reply would come one message late. Only QueryfWithTimeout polls under
// the caller's timeout; VQueryf polls once it has been restored.
TEST_F(SessionCore, QueriesPollOnlyAfterTheWholeReplyAndUnderTheirOwnTimeout) {
  // The poller records the session's timeout each time it is polled.
  class CTimeoutAtPoll final : public IInstrErrorPoller {
   public:
    explicit CTimeoutAtPoll(const CScriptedSession& session) : session_(session) {}
    HRESULT PollInstrumentErrors() override {
      seen.push_back(session_.timeout);
      return S_OK;
    }
    std::vector<LONG> seen;

   private:
    const CScriptedSession& session_;
  };
  using Query = HRESULT (*)(CIoSession&, LONG*);
  struct Row {
    int line;
    const char* name;
    Query query;
    LONG poll_timeout;  // the timeout in force while the poll runs
  };
  const Row rows[] = {
      {__LINE__, "Queryf", [](CIoSession& s, LONG* v) { return s.Queryf(L"L?", L"%ld", v); }, 2000},
      {__LINE__, "QueryfWithTimeout", [](CIoSession& s, LONG* v) { return s.QueryfWithTimeout(L"L?", L"%ld", 500, v); },
       500},
      {__LINE__, "VQueryf", [](CIoSession& s, LONG* v) { return VQueryfOf(s, 500, L"L?", L"%ld", v); }, 2000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh scripted I/O and a new Initialize per row keep bytes and polls from an earlier row
    // out of this one.
    session_.io = CScriptedLowLevelIo();
    CTimeoutAtPoll poller(session_);
    ASSERT_EQ(session_.Initialize(L"TEST", &poller, &reporter_, &enums_), S_OK);
    session_.io.AddMessage("1,2,3\n");
    LONG value = 0;
    // "1,2,3\n" leaves ",2,3" unread, so the query answers S_MORE_DATA and must not poll.
    EXPECT_EQ(row.query(session_, &value), S_MORE_DATA);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(poller.seen.empty());
    std::wstring rest;
    EXPECT_EQ(session_.ReadStringNoPoll(&rest, kKeepTimeout), S_OK);
    EXPECT_EQ(rest, L",2,3");
    EXPECT_EQ(session_.timeout, 2000);

    Reply("7\n");
    EXPECT_EQ(row.query(session_, &value), S_OK);
    EXPECT_EQ(value, 7);
    // Exactly one poll per row: at 500 for QueryfWithTimeout, and at 2000 for Queryf and for
    // VQueryf, whose 500 has already been restored.
    EXPECT_EQ(poller.seen, std::vector<LONG>{row.poll_timeout});
    EXPECT_EQ(session_.timeout, 2000);
    EXPECT_TRUE(SentinelUntouched());
  }
}

TEST_F(SessionCore, TypedQueriesSendOneMessageAndReadTheReply) {
  session_.SetReadTerminator(L"\r\n");
  session_.io.AddMessage("1\r\n");
  std::wstring reply;
  EXPECT_EQ(session_.QueryString(L"*OPC?", &reply, kKeepTimeout), S_OK);
  EXPECT_EQ(reply, L"1");
  EXPECT_EQ(poller_.polls, 1);

  session_.io.AddMessage("7,8\r\n");
  SHORT value = 0;
  // With false, no poll is made, and ",8" stays unread until FlushRead drops it before the list
  // query.
  EXPECT_EQ(session_.QueryNumber(L"N?", &value, false, kKeepTimeout), S_OK);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(poller_.polls, 1);
  EXPECT_EQ(session_.FlushRead(kKeepTimeout), S_OK);

  Reply("5,6\r\n");
  LONG values[4] = {};
  LONG count = 0;
  // "5,6" splits on "," into two of the four slots, and this query polls, bringing the count to 2.
  EXPECT_EQ(session_.QueryList(L"L?", values, 4, &count, L",", kKeepTimeout), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[1], 6);
  EXPECT_EQ(poller_.polls, 2);
  EXPECT_TRUE(SentinelUntouched());
  EXPECT_EQ(Wire(), "*OPC?\nN?\nL?\n");
}

}  // namespace
}  // namespace iosession_test
