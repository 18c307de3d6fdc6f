/*
 * Checks CTimeoutScope against a recording session whose timeout starts at 2000. Table rows choose
 * what GetTimeout and SetTimeout answer and whether the wrapped operation succeeds, fails or
 * throws. Each row then compares the ordered log of session calls, with the operation logged as
 * "op". A second test nests three scopes and shows their saved values coming back innermost first.
 */
#include "iosession/timeout_scope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "contracts/keep_timeout.h"
#include "fake_io_session_support.h"

namespace {

using Calls = std::vector<std::string>;

// A failing result that RunOperation hands out, so a row can show that the scope returns the
// operation's own failure unchanged.
constexpr HRESULT kOperationFailed = MakeHResult(0x80044215u);
enum class Outcome { kSucceeds, kFails, kThrows };

// One operation under the scope, recorded as "op" between the scope's own calls.
HRESULT RunOperation(CRecordingSession& session, LONG timeout, Outcome outcome) {
  CTimeoutScope scope(session, timeout);
  session.calls.push_back("op");
  if (outcome == Outcome::kThrows) throw std::runtime_error("operation threw");
  return outcome == Outcome::kFails ? kOperationFailed : S_MORE_DATA;
}

struct Row {
  int line;
  LONG timeout;
  HRESULT get_result;
  HRESULT set_result;
  Outcome outcome;
  Calls want;
};

TEST(TimeoutScope, AppliesTheArgumentOnlyWhenTheCurrentTimeoutIsKnown) {
  const Calls kKept = {"op"};
  // kKeepTimeout and -7 leave the session with no calls at all, while 0 and -1 are read, applied
  // and restored. So -1 counts as a real timeout here and -7 does not.
  const Row kRows[] = {
      {__LINE__, kKeepTimeout, S_OK, S_OK, Outcome::kSucceeds, kKept},
      {__LINE__, -7, S_OK, S_OK, Outcome::kSucceeds, kKept},
      {__LINE__, kKeepTimeout, S_OK, S_OK, Outcome::kFails, kKept},
      {__LINE__, 0, S_OK, S_OK, Outcome::kSucceeds, {"GetTimeout", "SetTimeout(0)", "op", "SetTimeout(2000)"}},
      {__LINE__, -1, S_OK, S_OK, Outcome::kSucceeds, {"GetTimeout", "SetTimeout(-1)", "op", "SetTimeout(2000)"}},
      {__LINE__, 0, S_OK, S_OK, Outcome::kFails, {"GetTimeout", "SetTimeout(0)", "op", "SetTimeout(2000)"}},
      {__LINE__, -1, S_OK, S_OK, Outcome::kThrows, {"GetTimeout", "SetTimeout(-1)", "op", "SetTimeout(2000)"}},
      // A refused SetTimeout is ignored: the operation runs and the saved value still comes back.
      {__LINE__, 500, S_OK, E_FAIL, Outcome::kSucceeds, {"GetTimeout", "SetTimeout(500)", "op", "SetTimeout(2000)"}},
      // Without the current value there is nothing to restore, so nothing is set.
      {__LINE__, 500, E_FAIL, S_OK, Outcome::kSucceeds, {"GetTimeout", "op"}},
      {__LINE__, -1, E_FAIL, S_OK, Outcome::kThrows, {"GetTimeout", "op"}},
  };
  // A fresh session per row restarts both the log and the timeout at 2000, so no row sees
  // another's calls.
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.line);
    CRecordingSession session;
    session.results["GetTimeout"] = row.get_result;
    session.results["SetTimeout"] = row.set_result;
    // With kThrows the log comparison below still expects "SetTimeout(2000)", which proves the
    // restore runs while the exception unwinds.
    switch (row.outcome) {
      case Outcome::kThrows:
        EXPECT_THROW(RunOperation(session, row.timeout, row.outcome), std::runtime_error);
        break;
      case Outcome::kFails:
        EXPECT_EQ(RunOperation(session, row.timeout, row.outcome), kOperationFailed);
        break;
      case Outcome::kSucceeds:
        EXPECT_EQ(RunOperation(session, row.timeout, row.outcome), S_MORE_DATA);
        break;
    }
    EXPECT_EQ(session.calls, row.want);
  }
}

// Trace: outer saves 2000 and sets 10000; inner, with kKeepTimeout, makes no call; poll saves
// 10000 and sets 300. On leaving the block poll restores 10000 and then outer restores 2000. The
// result is the six-call log below.
TEST(TimeoutScope, NestedScopesRestoreInReverseOrder) {
  CRecordingSession session;
  {
    CTimeoutScope outer(session, 10000);
    CTimeoutScope inner(session, kKeepTimeout);
    CTimeoutScope poll(session, 300);
    EXPECT_EQ(session.timeout, 300);
  }
  EXPECT_EQ(session.calls, (Calls{"GetTimeout", "SetTimeout(10000)", "GetTimeout", "SetTimeout(300)",
                                  "SetTimeout(10000)", "SetTimeout(2000)"}));
  EXPECT_EQ(session.timeout, 2000);
}

}  // namespace
