// The session library: handles, data words, per-session and per-thread
// errors, and the recursive session lock with its end.
#include "ivicshared/ivi_session.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "blocked_thread.h"

namespace {

// The status every call returns for a handle that names no live session.
constexpr int32_t kInvalid = IVISESSION_ERROR_INVALID_SESSION;

// Each test gets a fresh session in vi_, disposed in TearDown. Tests that dispose vi_ themselves
// leave TearDown with a refused dispose, whose status is not checked.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(IviSession_New(&vi_), 0); }
  void TearDown() override { IviSession_Dispose(vi_); }

  // A 64-byte buffer with status 0 means the whole text was delivered. A whole delivery clears the
  // error, so a second call returns (0, "").
  std::pair<int32_t, std::string> TakeError(uint32_t vi) {
    int32_t status = 0;
    char text[64] = {};
    EXPECT_EQ(IviSession_GetError(vi, sizeof text, &status, text), 0);
    return {status, text};
  }

  uint32_t vi_ = 0;
};

// The first handle is disposed before the second is made, yet the second still differs from it and
// from vi_. Handles are not reused.
TEST_F(SessionTest, HandlesAreNeverGivenOutTwice) {
  uint32_t first = 0, second = 0;
  ASSERT_EQ(IviSession_New(&first), 0);
  ASSERT_EQ(IviSession_Dispose(first), 0);
  ASSERT_EQ(IviSession_New(&second), 0);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, first);
  EXPECT_NE(second, vi_);
  EXPECT_EQ(IviSession_Dispose(second), 0);
  EXPECT_EQ(IviSession_New(nullptr), IVISESSION_ERROR_NULL_POINTER);
}

TEST_F(SessionTest, DisposedAndUnknownHandlesAreRefusedEverywhere) {
  uint32_t gone = 0;
  ASSERT_EQ(IviSession_New(&gone), 0);
  ASSERT_EQ(IviSession_Dispose(gone), 0);
  // 0xFFFFFFF0 is a handle that was never given out. It is checked alongside a disposed one.
  for (const uint32_t vi : {gone, 0xFFFFFFF0u}) {
    SCOPED_TRACE(vi);
    uint32_t data = 7;
    uint16_t has_lock = 0;
    int32_t status = 0;
    EXPECT_EQ(IviSession_Dispose(vi), kInvalid);
    EXPECT_EQ(IviSession_SetDataPtr(vi, 1), kInvalid);
    EXPECT_EQ(IviSession_GetDataPtr(vi, &data), kInvalid);
    // Refused calls leave out-values as they were: data stays 7 and has_lock stays 0.
    EXPECT_EQ(data, 7u);
    EXPECT_EQ(IviSession_Lock(vi, &has_lock), kInvalid);
    EXPECT_EQ(has_lock, 0);
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), kInvalid);
    EXPECT_EQ(IviSession_SetError(vi, -1, "x"), kInvalid);
    EXPECT_EQ(IviSession_GetError(vi, 0, &status, nullptr), kInvalid);
    EXPECT_EQ(IviSession_ClearError(vi), kInvalid);
  }
  // Session 0 has no data word and no lock.
  uint32_t data = 0;
  // Session 0 takes errors (see the tests below) but has no data word and no lock.
  EXPECT_EQ(IviSession_GetDataPtr(0, &data), kInvalid);
  EXPECT_EQ(IviSession_Lock(0, nullptr), kInvalid);
}

// A new session's data word starts at 0. Setting another session's word leaves vi_'s alone.
TEST_F(SessionTest, DataWordIsKeptPerSession) {
  uint32_t other = 0;
  ASSERT_EQ(IviSession_New(&other), 0);
  uint32_t data = 99;
  EXPECT_EQ(IviSession_GetDataPtr(vi_, &data), 0);
  EXPECT_EQ(data, 0u);
  EXPECT_EQ(IviSession_SetDataPtr(vi_, 0xFEDCBA98u), 0);
  EXPECT_EQ(IviSession_SetDataPtr(other, 5), 0);
  EXPECT_EQ(IviSession_GetDataPtr(vi_, &data), 0);
  EXPECT_EQ(data, 0xFEDCBA98u);
  EXPECT_EQ(IviSession_GetDataPtr(vi_, nullptr), IVISESSION_ERROR_NULL_POINTER);
  IviSession_Dispose(other);
}

// "second error" is 12 characters, so 13 bytes with the terminator. A size query returns 13 and
// delivers nothing. A 4-byte buffer gets "sec" plus the terminator, and the error stays.
TEST_F(SessionTest, ErrorIsReplacedAndClearedOnceDelivered) {
  EXPECT_EQ(TakeError(vi_), std::make_pair(0, std::string()));
  IviSession_SetError(vi_, -10, "first");
  IviSession_SetError(vi_, -20, "second error");
  // A size query and a short buffer deliver nothing whole: the error stays.
  int32_t status = 0;
  EXPECT_EQ(IviSession_GetError(vi_, 0, &status, nullptr), 13);
  EXPECT_EQ(status, -20);
  char small[4] = {};
  EXPECT_EQ(IviSession_GetError(vi_, sizeof small, &status, small), 13);
  EXPECT_STREQ(small, "sec");
  EXPECT_EQ(TakeError(vi_), std::make_pair(-20, std::string("second error")));
  EXPECT_EQ(TakeError(vi_), std::make_pair(0, std::string()));

  // A null text is accepted. ClearError then empties the error without it being delivered.
  IviSession_SetError(vi_, -30, nullptr);
  EXPECT_EQ(IviSession_ClearError(vi_), 0);
  EXPECT_EQ(TakeError(vi_), std::make_pair(0, std::string()));
}

// Three separate slots: the session's own, session 0 on this thread, and session 0 on the other
// thread. None of them overwrites another.
TEST_F(SessionTest, ErrorsOfSessionsAndOfSessionZeroAreApart) {
  IviSession_SetError(vi_, -1, "session");
  IviSession_SetError(0, -2, "this thread");
  std::pair<int32_t, std::string> other_thread;
  std::thread([&] {
    IviSession_SetError(0, -3, "other thread");
    other_thread = TakeError(0);
  }).join();
  EXPECT_EQ(other_thread, std::make_pair(-3, std::string("other thread")));
  EXPECT_EQ(TakeError(0), std::make_pair(-2, std::string("this thread")));
  EXPECT_EQ(TakeError(vi_), std::make_pair(-1, std::string("session")));
}

// The refusal must hold even for a thread that used the session before another thread disposed of
// it.
TEST_F(SessionTest, SessionUsedHereIsRefusedOnceDisposedOnAnotherThread) {
  uint32_t data = 0;
  ASSERT_EQ(IviSession_SetDataPtr(vi_, 42), 0);
  ASSERT_EQ(IviSession_GetDataPtr(vi_, &data), 0);  // this thread knows the session now
  std::thread([&] { EXPECT_EQ(IviSession_Dispose(vi_), 0); }).join();
  EXPECT_EQ(IviSession_GetDataPtr(vi_, &data), kInvalid);
  EXPECT_EQ(IviSession_Lock(vi_, nullptr), kInvalid);
  EXPECT_EQ(IviSession_SetError(vi_, -1, "x"), kInvalid);

  // Handles made after that disposal still work normally.
  uint32_t next = 0;
  ASSERT_EQ(IviSession_New(&next), 0);
  EXPECT_EQ(IviSession_SetDataPtr(next, 7), 0);
  EXPECT_EQ(IviSession_GetDataPtr(next, &data), 0);
  EXPECT_EQ(data, 7u);
  EXPECT_EQ(IviSession_Dispose(next), 0);
}

// With the flag, Lock takes a hold only while has_lock is 0 and sets it to 1. Unlock releases only
// while it is 1 and sets it to 0. Traced here: 1, still 1, 0, then nothing released.
TEST_F(SessionTest, CallerHasLockFlagTakesAndReleasesOneHold) {
  uint16_t has_lock = 0;
  EXPECT_EQ(IviSession_Lock(vi_, &has_lock), 0);
  EXPECT_EQ(has_lock, 1);
  EXPECT_EQ(IviSession_Lock(vi_, &has_lock), 0);  // no second hold
  EXPECT_EQ(IviSession_Unlock(vi_, &has_lock), 0);
  EXPECT_EQ(has_lock, 0);
  EXPECT_EQ(IviSession_Unlock(vi_, &has_lock), 0);  // nothing to release

  // Exactly one hold was taken, so another thread gets the lock now.
  int32_t other = -1;
  // The other thread can lock only if this thread's holds came to zero, i.e. exactly one was taken
  // and one released.
  std::thread([&] {
    other = IviSession_Lock(vi_, nullptr);
    IviSession_Unlock(vi_, nullptr);
  }).join();
  EXPECT_EQ(other, 0);
}

// Two holds are taken. After the first release the waiter must still be reported blocked, and only
// the second release lets it in.
TEST_F(SessionTest, LockIsRecursiveAndHoldsOffOtherThreads) {
  ASSERT_EQ(IviSession_Lock(vi_, nullptr), 0);
  ASSERT_EQ(IviSession_Lock(vi_, nullptr), 0);
  std::atomic<bool> acquired{false};
  CBlockedThread waiter([&] {
    EXPECT_EQ(IviSession_Lock(vi_, nullptr), 0);
    acquired = true;
    IviSession_Unlock(vi_, nullptr);
  });
  EXPECT_TRUE(waiter.IsBlocked());
  EXPECT_FALSE(acquired);
  IviSession_Unlock(vi_, nullptr);
  EXPECT_TRUE(waiter.IsBlocked());
  EXPECT_FALSE(acquired);  // one hold is left
  IviSession_Unlock(vi_, nullptr);
  waiter.Join();
  EXPECT_TRUE(acquired);
}

// A process that has never started a thread takes and releases the lock
// without atomic operations; a hold taken then must still hold off the first
// thread started later, and its release must wake that thread. The check runs
// in a new process, which starts with one thread.
TEST(SessionLockTest, HoldTakenBeforeTheFirstThreadHoldsItOff) {
  // The threadsafe death-test style re-runs the test binary for the child, so the child starts
  // with a single thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto handover = [] {
    uint32_t vi = 0;
    // Distinct exit codes tell which step failed. EXPECT_EXIT accepts only 0. std::_Exit skips
    // destructors and atexit handlers in the child.
    if (IviSession_New(&vi) != 0 || IviSession_Lock(vi, nullptr) != 0) std::_Exit(1);
    std::atomic<bool> acquired{false};
    CBlockedThread waiter([&] {
      if (IviSession_Lock(vi, nullptr) == 0) acquired = true;
      IviSession_Unlock(vi, nullptr);
    });
    if (!waiter.IsBlocked()) std::_Exit(2);
    IviSession_Unlock(vi, nullptr);
    // Exit code 3 means the waiter either never finished or never got the lock after the release.
    if (!waiter.WaitUntilFinished() || !acquired) std::_Exit(3);  // never woken
    waiter.Join();
    std::_Exit(0);
  };
  EXPECT_EXIT(handover(), ::testing::ExitedWithCode(0), "");
}

// The counter is read under two holds and written under one. Four threads each add one 20000
// times, so the total must be 80000 unless increments overlap.
TEST_F(SessionTest, LockExcludesOtherThreadsUnderContention) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  long counter = 0;  // guarded by the session lock alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(IviSession_Lock(vi_, nullptr), 0);
        ASSERT_EQ(IviSession_Lock(vi_, nullptr), 0);
        const long seen = counter;
        IviSession_Unlock(vi_, nullptr);
        counter = seen + 1;
        IviSession_Unlock(vi_, nullptr);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST_F(SessionTest, WaiterOnADisposedSessionWakesWithInvalidHandle) {
  ASSERT_EQ(IviSession_Lock(vi_, nullptr), 0);
  // Starts at 1, so the check before disposal shows the waiter's Lock call has not returned yet.
  std::atomic<int32_t> waited{1};
  CBlockedThread waiter([&] { waited = IviSession_Lock(vi_, nullptr); });
  EXPECT_TRUE(waiter.IsBlocked());
  EXPECT_EQ(waited, 1);
  // Disposing while the waiter is blocked must wake it with the invalid-handle status rather than
  // leave it waiting.
  EXPECT_EQ(IviSession_Dispose(vi_), 0);
  waiter.Join();
  EXPECT_EQ(waited, kInvalid);
  EXPECT_EQ(IviSession_Unlock(vi_, nullptr), kInvalid);
}

// Makers open sessions, give each a data word and an error of its own, lock
// them and dispose of them, round after round, while users lock whatever
// handle a maker published last. No handle is given out twice, each session
// gives back its own data word and error, and a session disposed before or
// during a user's call answers the invalid handle.
TEST(SessionTableTest, SessionsComeAndGoUnderContention) {
  constexpr int kMakers = 3;
  constexpr int kUsers = 2;
  constexpr int kRounds = 300;
  // Each session's data word is its handle XORed with this mask, so any word can be checked
  // against the handle it was read through.
  constexpr uint32_t kDataMask = 0xA5A5A5A5u;
  std::array<std::atomic<uint32_t>, kMakers> published{};
  std::atomic<int> makers_running{kMakers};
  std::atomic<int> wrong{0};
  std::mutex handles_mutex;
  std::set<uint32_t> handles;
  std::vector<std::thread> threads;
  for (int maker = 0; maker < kMakers; ++maker) {
    threads.emplace_back([&, maker] {
      for (int round = 0; round < kRounds; ++round) {
        uint32_t vi = 0;
        if (IviSession_New(&vi) != 0) ++wrong;
        {
          std::lock_guard<std::mutex> guard(handles_mutex);
          // A failed insert means a handle was given out twice.
          if (!handles.insert(vi).second) ++wrong;
        }
        const std::string text = std::to_string(vi);
        if (IviSession_SetDataPtr(vi, vi ^ kDataMask) != 0) ++wrong;
        if (IviSession_SetError(vi, -1, text.c_str()) != 0) ++wrong;
        // Published before the maker locks, so users may lock the same session at the same moment,
        // or after the maker has disposed of it.
        published[maker] = vi;
        if (IviSession_Lock(vi, nullptr) != 0) ++wrong;
        uint32_t data = 0;
        if (IviSession_GetDataPtr(vi, &data) != 0 || data != (vi ^ kDataMask)) ++wrong;
        IviSession_Unlock(vi, nullptr);
        int32_t status = 0;
        // 16 bytes hold the decimal text of any 32-bit handle: at most 10 digits plus the
        // terminator.
        char read[16] = {};
        if (IviSession_GetError(vi, sizeof read, &status, read) != 0 || status != -1 || text != read) ++wrong;
        if (IviSession_Dispose(vi) != 0) ++wrong;
      }
      --makers_running;
    });
  }
  for (int user = 0; user < kUsers; ++user) {
    threads.emplace_back([&] {
      // Users keep going until every maker has finished, visiting each maker's slot in turn.
      for (int maker = 0; makers_running > 0; maker = (maker + 1) % kMakers) {
        const uint32_t vi = published[maker];
        // 0 means that maker has published nothing yet.
        if (vi == 0) continue;
        const int32_t locked = IviSession_Lock(vi, nullptr);
        // The session was disposed before this Lock, or while this Lock waited.
        if (locked == kInvalid) continue;
        if (locked != 0) ++wrong;
        uint32_t data = 0;
        const int32_t read = IviSession_GetDataPtr(vi, &data);
        // Disposal may also land between the Lock and this read. Otherwise the word must match
        // this handle.
        if (read != kInvalid && (read != 0 || data != (vi ^ kDataMask))) ++wrong;
        // If the session is gone by now, this Unlock is refused and its status is ignored.
        IviSession_Unlock(vi, nullptr);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // 3 makers times 300 rounds gives 900 distinct handles.
  EXPECT_EQ(handles.size(), size_t{kMakers} * kRounds);
  // Every handle was disposed by its maker, so each one is now refused.
  for (const uint32_t vi : handles) {
    uint32_t data = 0;
    EXPECT_EQ(IviSession_GetDataPtr(vi, &data), kInvalid);
  }
}

}  // namespace
