// The session held for the whole of each C function's call, over a driver
// whose members can be stopped half-way: a call in progress holds off
// LockSession, a held session holds off every call of another thread, and a
// call that waits behind a close answers the closed handle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "blocked_thread.h"
#include "ivic/com_apartment.h"
#include "ivic/session_bridge.h"
#include "vqQuobel.h"

namespace {

constexpr ViStatus kInvalidHandle = VQQUOBEL_ERROR_INVALID_SESSION_HANDLE;

// Where a member waits while the test keeps it shut. The test can wait, ten
// seconds at most, until a thread has arrived.
class CGate {
 public:
  void Shut() {
    std::lock_guard<std::mutex> guard(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard<std::mutex> guard(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> guard(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return open_; });
  }
  bool WaitForArrival() {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [&] { return arrived_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int arrived_ = 0;
};

// The driver of one session: Close and Reset pass their gates; Reset counts
// the calls that have finished.
class GatedDriver final : public IIviDriver, public IIviDriverUtility {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IidOf<IUnknown>() || iid == IidOf<IIviDriver>()) {
      *object = static_cast<IIviDriver*>(this);
    } else if (iid == IidOf<IIviDriverUtility>()) {
      *object = static_cast<IIviDriverUtility*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives in the fixture
  HRESULT Initialize(BSTR, VARIANT_BOOL, VARIANT_BOOL, BSTR) override { return S_OK; }
  HRESULT Close() override {
    close_gate.Pass();
    return S_OK;
  }
  HRESULT Reset() override {
    reset_gate.Pass();
    ++resets;
    return S_OK;
  }
  HRESULT get_DriverOperation(IIviDriverOperation**) override { return E_NOTIMPL; }
  HRESULT get_Identity(IIviDriverIdentity**) override { return E_NOTIMPL; }
  HRESULT get_Utility(IIviDriverUtility**) override { return E_NOTIMPL; }
  HRESULT get_Initialized(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Disable() override { return E_NOTIMPL; }
  HRESULT ErrorQuery(LONG*, BSTR*) override { return E_NOTIMPL; }
  HRESULT LockObject() override { return E_NOTIMPL; }
  HRESULT ResetWithDefaults() override { return E_NOTIMPL; }
  HRESULT SelfTest(LONG*, BSTR*) override { return E_NOTIMPL; }
  HRESULT UnlockObject() override { return E_NOTIMPL; }

  std::atomic<ULONG> refs{1};  // the fixture's own
  std::atomic<int> resets{0};
  CGate close_gate;
  CGate reset_gate;
};

// A C function called on the session, by name for the test's trace.
struct SessionCall {
  const char* name;
  std::function<ViStatus(ViSession)> call;
};

ViStatus ReadError(ViSession vi) {
  ViStatus code = 0;
  ViChar text[256];
  return vqQuobel_GetError(vi, &code, sizeof text, text);
}

const SessionCall kCalls[] = {
    {"reset", vqQuobel_reset},
    {"GetError", ReadError},
    {"ClearError", vqQuobel_ClearError},
    {"close", vqQuobel_close},
};

// A session over a gated driver of its own; closed at the end unless the
// test closed it, after which the driver must hold no reference of it.
struct GatedSession {
  GatedSession() { EXPECT_EQ(IviC_CreateSession(&driver, &vi), 0); }
  ~GatedSession() {
    vqQuobel_close(vi);
    EXPECT_EQ(driver.refs, 1u);
  }

  GatedDriver driver;
  ViSession vi = 0;
};

class SessionHoldTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(IviC_EnsureComInitialized(), 0); }
};

// Runs `stopped`, whose member waits at `gate`, on one thread and, once it
// has arrived there, `other` on a second thread; then lets both finish. True
// when `other` was held off while `stopped` was in its member.
bool HeldOffByACallInProgress(CGate& gate, std::function<void()> stopped, std::function<void()> other) {
  gate.Shut();
  CBlockedThread first(std::move(stopped));
  EXPECT_TRUE(gate.WaitForArrival());
  CBlockedThread second(std::move(other));
  const bool held_off = second.IsBlocked();
  gate.Open();
  first.Join();
  second.Join();
  return held_off;
}

// A call in progress on one thread keeps LockSession on another waiting, so
// the holder's sequence cannot begin while that call still runs.
TEST_F(SessionHoldTest, CallInProgressHoldsOffLockSession) {
  GatedSession session;
  ViStatus reset = 1;
  ViStatus locked = 1;
  int resets_seen_by_holder = -1;
  EXPECT_TRUE(HeldOffByACallInProgress(
      session.driver.reset_gate, [&] { reset = vqQuobel_reset(session.vi); },
      [&] {
        ViBoolean has_lock = VI_FALSE;
        locked = vqQuobel_LockSession(session.vi, &has_lock);
        resets_seen_by_holder = session.driver.resets;
        vqQuobel_UnlockSession(session.vi, &has_lock);
      }));
  EXPECT_EQ(reset, 0);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(resets_seen_by_holder, 1);
}

// While this thread holds the session, each call of another thread waits
// until it unlocks; the holder's own calls go on meanwhile.
TEST_F(SessionHoldTest, HeldSessionHoldsOffEveryCallOfAnotherThread) {
  for (const SessionCall& row : kCalls) {
    SCOPED_TRACE(row.name);
    GatedSession session;
    ViBoolean has_lock = VI_FALSE;
    ASSERT_EQ(vqQuobel_LockSession(session.vi, &has_lock), 0);
    ViStatus status = 1;
    CBlockedThread other([&] { status = row.call(session.vi); });
    EXPECT_TRUE(other.IsBlocked());
    EXPECT_EQ(vqQuobel_reset(session.vi), 0);
    EXPECT_EQ(session.driver.resets, 1);
    EXPECT_FALSE(other.Finished());
    EXPECT_EQ(vqQuobel_UnlockSession(session.vi, &has_lock), 0);
    other.Join();
    EXPECT_EQ(status, 0);
  }
}

// A call that waits while another thread closes the session answers the
// closed handle and never reaches the driver, which is gone by then.
TEST_F(SessionHoldTest, CallWaitingBehindCloseAnswersTheClosedHandle) {
  for (const SessionCall& row : kCalls) {
    SCOPED_TRACE(row.name);
    GatedSession session;
    ViStatus closed = 1;
    ViStatus status = 1;
    EXPECT_TRUE(HeldOffByACallInProgress(
        session.driver.close_gate, [&] { closed = vqQuobel_close(session.vi); },
        [&] { status = row.call(session.vi); }));
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(status, kInvalidHandle);
    EXPECT_EQ(session.driver.resets, 0);
  }
}

}  // namespace
