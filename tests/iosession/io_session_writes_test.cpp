// The write families of the generic session over the scripted low-level I/O:
// the exact bytes and END on the wire, the polls, and the refusals that leave
// nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "contracts/keep_timeout.h"
#include "tests/iosession/scripted_session_support.h"

namespace iosession_test {
namespace {

// One write to check: the call made on the session, every byte the scripted I/O must have received
// for it, and how many status polls must follow.
struct WriteCase {
  const char* name;
  std::function<HRESULT(CIoSession&)> write;
  std::string wire;  // every byte sent, the write terminator included
  int polls;
};

// Builds a zero-based, one-dimensional VT_I4 SAFEARRAY holding `values` in order; the caller owns
// it and must release it with SafeArrayDestroy.
SAFEARRAY* LongArray(std::vector<LONG> values) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
  std::copy(values.begin(), values.end(), static_cast<LONG*>(array->pvData));
  return array;
}

// Adds nothing: the session, scripted I/O, reporter, poller and the Wire and LastWriteEnded
// helpers all come from SessionFixture.
class SessionWrites : public SessionFixture {};

TEST_F(SessionWrites, SendTheExactBytesWithTheTerminatorAndEndOnlyWhenFlushed) {
  const BYTE hello[] = {'H', 'E', 'L', 'L', 'O'};
  const SHORT shorts[] = {0x0102, 0x0304};
  const LONG longs[] = {1, 2, 3};
  const double none[] = {0.0};
  // The unflushed text sends nothing and polls nothing, so the write stays buffered; the empty
  // list also sends nothing yet still polls once. With swapping on by default, the shorts 0x0102
  // and 0x0304 go out most significant byte first as 01 02 03 04. Their header "#14" is '#', one
  // length digit, and a length of 4. A zero-count block still sends the header "#10" and the
  // terminator. The 0.1f case expects "0.1", not a longer widened form of the float.
  const std::vector<WriteCase> cases = {
      {"text", [](CIoSession& s) { return s.WriteString(L"VOLT 5", true, kKeepTimeout); }, "VOLT 5\n", 1},
      {"text unflushed", [](CIoSession& s) { return s.WriteString(L"VOLT 5", false, kKeepTimeout); }, "", 0},
      {"byte", [](CIoSession& s) { return s.WriteNumber(BYTE{200}, true, kKeepTimeout); }, "200\n", 1},
      {"short", [](CIoSession& s) { return s.WriteNumber(SHORT{-5}, true, kKeepTimeout); }, "-5\n", 1},
      {"float", [](CIoSession& s) { return s.WriteNumber(0.1f, true, kKeepTimeout); }, "0.1\n", 1},
      {"small double", [](CIoSession& s) { return s.WriteNumber(1e-7, true, kKeepTimeout); }, "1e-07\n", 1},
      {"large double", [](CIoSession& s) { return s.WriteNumber(1e20, true, kKeepTimeout); }, "1e+20\n", 1},
      {"command and number", [](CIoSession& s) { return s.WriteNumber(L"SLEW ", 10.0, true, kKeepTimeout); },
       "SLEW 10\n", 1},
      {"list", [&](CIoSession& s) { return s.WriteList(longs, 3, L",", true, kKeepTimeout); }, "1,2,3\n", 1},
      {"list with long separator", [&](CIoSession& s) { return s.WriteList(longs, 2, L", ", true, kKeepTimeout); },
       "1, 2\n", 1},
      {"empty list", [](CIoSession& s) { return s.WriteList(static_cast<const LONG*>(nullptr), 0, L",", true, kKeepTimeout); },
       "", 1},
      {"command and list", [&](CIoSession& s) { return s.WriteList(L"L ", longs + 1, 2, L",", true, kKeepTimeout); },
       "L 2,3\n", 1},
      {"byte block", [&](CIoSession& s) { return s.WriteBlock(hello, 5, true, kKeepTimeout); }, "#15HELLO\n", 1},
      {"short block, swapped", [&](CIoSession& s) { return s.WriteBlock(shorts, 2, true, kKeepTimeout); },
       std::string("#14\x01\x02\x03\x04\n", 8), 1},
      {"empty block", [&](CIoSession& s) { return s.WriteBlock(none, 0, true, kKeepTimeout); }, "#10\n", 1},
      {"command and block", [&](CIoSession& s) { return s.WriteBlock(L"D ", hello, 2, true, kKeepTimeout); },
       "D #12HE\n", 1},
      {"one byte", [](CIoSession& s) { return s.WriteBytes(BYTE{'x'}, true, kKeepTimeout); }, "x\n", 1},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp rebuilds the session for each case, and clearing the recorded writes and the poll
    // count lets each case be judged alone.
    SetUp();
    session_.io.writes.clear();
    poller_.polls = 0;
    EXPECT_EQ(c.write(session_), S_OK);
    EXPECT_EQ(Wire(), c.wire);
    // END is checked only when bytes went out: it must ride on the last write, and a case that
    // sent nothing has no write to carry it.
    if (!c.wire.empty()) {
      EXPECT_TRUE(LastWriteEnded());
    }
    EXPECT_EQ(poller_.polls, c.polls);
  }
}

// With swapping off, 0x0102 is sent in memory order, which on little-endian memory is 02 01.
TEST_F(SessionWrites, SwapOffSendsTheBytesAsTheyLieInMemory) {
  const SHORT shorts[] = {0x0102};
  session_.SetSwapBytes(false);
  ASSERT_EQ(session_.WriteBlockNoPoll(shorts, 1, true, kKeepTimeout), S_OK);
  EXPECT_EQ(Wire(), std::string("#12\x02\x01\n", 6));
}

// The VT_I4 array goes out as text through WriteList ("L 4,5\n") and as a block ("#18" then two
// LONGs of four bytes each, most significant first, since swapping is on). That is 6 + 3 + 8 + 1 =
// 18 bytes. Only WriteList polls; the NoPoll block write adds no poll.
TEST_F(SessionWrites, SafeArraysDispatchOnTheirElementType) {
  SAFEARRAY* array = LongArray({4, 5});
  EXPECT_EQ(session_.WriteList(L"L ", array, L",", true, kKeepTimeout), S_OK);
  EXPECT_EQ(session_.WriteBlockNoPoll(array, true, kKeepTimeout), S_OK);
  EXPECT_EQ(Wire(), std::string("L 4,5\n#18\0\0\0\x04\0\0\0\x05\n", 18));
  EXPECT_EQ(poller_.polls, 1);
  SafeArrayDestroy(array);
}

// A VT_BSTR array is refused with message 8. The flush after it sends nothing, which shows the "L
// " prefix never reached the buffer.
TEST_F(SessionWrites, AnUnknownArrayTypeIsRefusedBeforeTheCommandIsBuffered) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
  EXPECT_EQ(session_.WriteList(L"L ", array, L",", true, kKeepTimeout), CRecordingErrorReporter::ResultOf(8));
  EXPECT_EQ(reporter_.Reports().back().args,
            (std::vector<std::wstring>{L"pszValues", L"<Unknown Array Type>",
                                       L"Unknown type of array passed to WriteList function.", L""}));
  EXPECT_EQ(session_.FlushWrite(true, kKeepTimeout), S_OK);
  EXPECT_EQ(Wire(), "");
  SafeArrayDestroy(array);
}

// Every refused value or count leaves nothing in the buffer: the flush after
// it sends nothing, and nothing polls.
TEST_F(SessionWrites, RefusedValuesAndCountsBufferNothing) {
  // The NaN sits second, after a valid 1.0, so the list is refused even though an element before
  // it could have been formatted, and still nothing may be buffered.
  const double values[] = {1.0, std::numeric_limits<double>::quiet_NaN()};
  const double big[] = {0.0};
  // Two elements, so the count of 3 below asks for one byte more than the array holds.
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 2);
  struct Refusal {
    const char* name;
    std::function<HRESULT(CIoSession&)> write;
    LONG message;
  };
  const std::vector<Refusal> refusals = {
      {"NaN", [&](CIoSession& s) { return s.WriteList(L"L ", values, 2, L",", true, kKeepTimeout); }, 8},
      {"infinity",
       [](CIoSession& s) { return s.WriteNumber(L"V ", std::numeric_limits<float>::infinity(), true, kKeepTimeout); }, 8},
      {"negative list count", [&](CIoSession& s) { return s.WriteList(L"L ", values, -1, L",", true, kKeepTimeout); }, 8},
      {"negative block count", [&](CIoSession& s) { return s.WriteBlock(L"D ", values, -1, true, kKeepTimeout); }, 8},
      // 125000000 doubles need 10 length digits; 0x20000000 overflow 32 bits.
      {"ten length digits", [&](CIoSession& s) { return s.WriteBlock(L"D ", big, 125000000, true, kKeepTimeout); }, 8},
      {"32-bit overflow", [&](CIoSession& s) { return s.WriteBlock(L"D ", big, 0x20000000, true, kKeepTimeout); }, 8},
      {"count beyond the array", [&](CIoSession& s) { return s.WriteBytes(bytes, 3, nullptr, true, kKeepTimeout); }, 8},
      {"negative byte count", [&](CIoSession& s) { return s.WriteBytes(bytes, -1, nullptr, true, kKeepTimeout); }, 8},
      {"null list", [](CIoSession& s) { return s.WriteList(static_cast<const LONG*>(nullptr), 2, L",", true, kKeepTimeout); },
       22},
      {"null block", [](CIoSession& s) { return s.WriteBlock(static_cast<const SHORT*>(nullptr), 1, true, kKeepTimeout); },
       22},
  };
  // Neither the wire nor the poll count is reset between refusals, so a byte or poll leaked by any
  // one of them would also fail every later case. Each refusal must raise exactly one report, with
  // its own message id.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    reporter_.Clear();
    EXPECT_EQ(r.write(session_), CRecordingErrorReporter::ResultOf(r.message));
    EXPECT_EQ(ReportIds(), std::vector<LONG>{r.message});
    EXPECT_EQ(session_.FlushWrite(true, kKeepTimeout), S_OK);
    EXPECT_EQ(Wire(), "");
    EXPECT_EQ(poller_.polls, 0);
  }
  SafeArrayDestroy(bytes);
}

// A timeout of 500 is wrapped around the write: the old value is read, 500 is set, and afterwards
// the 2000 that GetTimeout returned is put back. A timeout of -7 makes no timeout calls at all.
TEST_F(SessionWrites, TheTimeoutArgumentCoversTheWriteAndIsRestored) {
  EXPECT_EQ(session_.WriteString(L"X", true, 500), S_OK);
  EXPECT_EQ(session_.timeout_calls, (std::vector<std::string>{"GetTimeout", "SetTimeout(500)", "SetTimeout(2000)"}));
  session_.timeout_calls.clear();
  EXPECT_EQ(session_.WriteString(L"X", true, -7), S_OK);
  EXPECT_TRUE(session_.timeout_calls.empty());
}

// The scripted I/O fails the next write; that status must come back unchanged, and no poll may
// follow a send that failed.
TEST_F(SessionWrites, AFailedSendIsReturnedWithoutAPoll) {
  const HRESULT lost = MakeHResult(0x80040011u);
  session_.io.FailNextWrite(lost);
  EXPECT_EQ(session_.WriteString(L"X", true, kKeepTimeout), lost);
  EXPECT_EQ(poller_.polls, 0);
}

}  // namespace
}  // namespace iosession_test
