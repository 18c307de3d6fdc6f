// Locks between sessions of one resource: exclusive and shared locks, keys,
// nesting, waiting, and I/O refused to a session without the lock.
#include <chrono>
#include <future>
#include <thread>

#include "blocked_thread.h"
#include "session_support.h"

namespace {

// Tests locks shared between sessions of one loopback resource. SetUp opens three sessions, and
// the peer accepts each one before the next is opened. Lock wraps LockRsrc: it passes a null key
// unless one is given and hands back the granted key. Write sends one byte, so a refused write
// shows that a lock holds. Tests cover refused I/O and refused locks, shared keys, nesting,
// waiting, Close during a wait, release on close, locks taken at open, and one lock covering every
// spelling of the resource name.
class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Accepting after each open pairs every session with a connection the peer holds.
    for (ComPtr<IVisaSession>* session : {&a_, &b_, &c_}) {
      ASSERT_EQ(OpenSession(peer_.ResourceName(), session), S_OK);
      ASSERT_GE(peer_.Accept(), 0);
    }
  }
  // The default timeout of 0 makes a lock that cannot be granted at once fail with VISA_E_TIMEOUT,
  // which the tests rely on.
  static HRESULT Lock(IVisaSession* session, LONG type, const wchar_t* key = nullptr, LONG timeout = 0,
                      std::wstring* access_key = nullptr) {
    CBstr requested(key ? key : L"");
    CBstr granted;
    // A null key asks for a new key, which is different from passing an empty string.
    const HRESULT hr = session->LockRsrc(type, timeout, key ? requested.Get() : nullptr, &granted);
    if (access_key) *access_key = granted.Str();
    return hr;
  }
  static HRESULT Write(IVisaSession* session) { return WriteBytes(MessageOf(session).Get(), "x"); }

  ScopedRegistryRoot registry_;
  LoopbackPeer peer_;
  ComPtr<IVisaSession> a_, b_, c_;
};

TEST_F(LockTest, ExclusiveLockRefusesOtherSessionsIoAndLocks) {
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  EXPECT_EQ(GetNumber(b_.Get(), VISA_ATTR_RSRC_LOCK_STATE), static_cast<ULONG>(VISA_EXCLUSIVE_LOCK));
  EXPECT_EQ(Write(a_.Get()), S_OK);
  EXPECT_EQ(Write(b_.Get()), VISA_E_RESOURCE_LOCKED);
  // Another session's exclusive lock makes both lock types time out, one after 50 ms and the other
  // at once.
  EXPECT_EQ(Lock(b_.Get(), VISA_EXCLUSIVE_LOCK, nullptr, 50), VISA_E_TIMEOUT);
  EXPECT_EQ(Lock(b_.Get(), VISA_SHARED_LOCK, nullptr, 0), VISA_E_TIMEOUT);
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);
  EXPECT_EQ(Write(b_.Get()), S_OK);
  // Once unlocked, the lock state reads VISA_NO_LOCK from any session.
  EXPECT_EQ(GetNumber(b_.Get(), VISA_ATTR_RSRC_LOCK_STATE), static_cast<ULONG>(VISA_NO_LOCK));
}

TEST_F(LockTest, SharedLockIsJoinedByItsKeyOnly) {
  std::wstring key;
  ASSERT_EQ(Lock(a_.Get(), VISA_SHARED_LOCK, nullptr, 0, &key), S_OK);
  // A shared lock requested without a key comes back with a generated, non-empty key.
  EXPECT_FALSE(key.empty());
  std::wstring joined;
  EXPECT_EQ(Lock(b_.Get(), VISA_SHARED_LOCK, key.c_str(), 0, &joined), S_OK);
  EXPECT_EQ(joined, key);
  // A shared lock held under one key refuses a different key.
  EXPECT_EQ(Lock(c_.Get(), VISA_SHARED_LOCK, L"other key", 0), VISA_E_TIMEOUT);
  EXPECT_EQ(Write(a_.Get()), S_OK);
  EXPECT_EQ(Write(b_.Get()), S_OK);
  EXPECT_EQ(Write(c_.Get()), VISA_E_RESOURCE_LOCKED);
  // A holder of a shared lock cannot take an exclusive lock while another session shares it.
  EXPECT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK, nullptr, 0), VISA_E_TIMEOUT);
  EXPECT_EQ(GetNumber(c_.Get(), VISA_ATTR_RSRC_LOCK_STATE), static_cast<ULONG>(VISA_SHARED_LOCK));
}

TEST_F(LockTest, RequestedKeyNamesANewSharedLock) {
  std::wstring key;
  ASSERT_EQ(Lock(a_.Get(), VISA_SHARED_LOCK, L"bench", 0, &key), S_OK);
  // A requested key is granted unchanged when it names a new shared lock.
  EXPECT_EQ(key, L"bench");
  EXPECT_EQ(Lock(b_.Get(), VISA_SHARED_LOCK, L"bench", 0), S_OK);
}

TEST_F(LockTest, LocksNestAndUnlockOneAtATime) {
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  // Nested locks count, so the first unlock still leaves the resource exclusively locked.
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);
  EXPECT_EQ(Write(b_.Get()), VISA_E_RESOURCE_LOCKED);
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);
  EXPECT_EQ(Write(b_.Get()), S_OK);
  // Unlocking more times than the session locked is refused.
  EXPECT_EQ(a_->UnlockRsrc(), VISA_E_SESSION_NOT_LOCKED);
}

TEST_F(LockTest, BadLockTypeIsRefused) {
  // VISA_NO_LOCK is a valid open option but not a valid type for LockRsrc, and neither are 3 and
  // -1.
  for (const LONG type : {VISA_NO_LOCK, 3, -1}) {
    EXPECT_EQ(Lock(a_.Get(), type), VISA_E_INVALID_LOCK_TYPE) << type;
  }
}

TEST_F(LockTest, WaitingLockIsGrantedWhenTheHolderUnlocks) {
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  HRESULT granted = E_FAIL;
  // The 5000 ms limit ends the wait even if the unlock never arrives.
  CBlockedThread waiting([&] { granted = Lock(b_.Get(), VISA_EXCLUSIVE_LOCK, nullptr, 5000); });
  ASSERT_TRUE(waiting.IsBlocked());
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);
  waiting.Join();
  EXPECT_EQ(granted, S_OK);
  // The waiter now holds the lock, so the former holder's I/O is refused.
  EXPECT_EQ(Write(a_.Get()), VISA_E_RESOURCE_LOCKED);
}

// Close ends another thread's wait for a lock at once, and the closing session
// is not granted the lock when it comes free.
TEST_F(LockTest, CloseEndsAWaitingLockRequest) {
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  HRESULT waited = S_OK;
  // A timeout of -1 asks to wait without limit, so only Close can end this wait.
  CBlockedThread waiting([&] { waited = Lock(b_.Get(), VISA_EXCLUSIVE_LOCK, nullptr, -1); });
  ASSERT_TRUE(waiting.IsBlocked());
  const auto start = std::chrono::steady_clock::now();
  HRESULT closed = E_FAIL;
  CBlockedThread closer([&] { closed = b_->Close(); });
  const bool both_returned = closer.WaitUntilFinished() && waiting.WaitUntilFinished();
  const auto took = std::chrono::steady_clock::now() - start;
  // The closing session did not take the lock, so its holder still writes.
  EXPECT_EQ(Write(a_.Get()), S_OK);
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);  // frees any thread still waiting, so both can be joined
  ASSERT_TRUE(both_returned);
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(closed, S_OK);
  EXPECT_EQ(waited, VISA_E_INVALID_OBJECT);
  // The lock is free once its holder unlocks; no closed waiter took it over.
  EXPECT_EQ(Lock(c_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
}

TEST_F(LockTest, ClosingASessionReleasesItsLocks) {
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  ASSERT_EQ(a_->Close(), S_OK);
  EXPECT_EQ(Write(b_.Get()), S_OK);
  ASSERT_EQ(Lock(b_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  // Releasing the last reference frees the lock the same way Close does, as the write from the
  // third session shows.
  b_.Reset();
  EXPECT_EQ(Write(c_.Get()), S_OK);
}

// Closing a session gives up all its nested locks and no one else's: a lock
// another session takes afterwards still refuses the third session's I/O.
TEST_F(LockTest, ClosingASessionWithNestedLocksLeavesOtherLocksInForce) {
  for (const LONG type : {VISA_EXCLUSIVE_LOCK, VISA_SHARED_LOCK}) {
    ComPtr<IVisaSession> closing;
    ASSERT_EQ(OpenSession(peer_.ResourceName(), &closing), S_OK);
    ASSERT_GE(peer_.Accept(), 0);
    // Two locks under the same key nest. Close must release both of them, but not b's shared lock.
    ASSERT_EQ(Lock(closing.Get(), type, L"nested"), S_OK) << type;
    ASSERT_EQ(Lock(closing.Get(), type, L"nested"), S_OK) << type;
    // b holds one shared lock once `closing` is closed: joined before, or taken after.
    const bool join_first = type == VISA_SHARED_LOCK;
    if (join_first) {
      ASSERT_EQ(Lock(b_.Get(), VISA_SHARED_LOCK, L"nested"), S_OK);
    }
    ASSERT_EQ(closing->Close(), S_OK) << type;
    if (!join_first) {
      ASSERT_EQ(Lock(b_.Get(), VISA_SHARED_LOCK, L"nested"), S_OK);
    }
    // A shared lock still in force refuses the third session's I/O, whether b joined it before the
    // close or took it afterwards.
    EXPECT_EQ(Write(c_.Get()), VISA_E_RESOURCE_LOCKED) << type;
    EXPECT_EQ(Write(b_.Get()), S_OK) << type;
    // b holds a single lock, so one unlock frees the resource.
    ASSERT_EQ(b_->UnlockRsrc(), S_OK) << type;
    EXPECT_EQ(Write(c_.Get()), S_OK) << type;
  }
}

TEST_F(LockTest, OpenWithALockTakesIt) {
  ComPtr<IVisaSession> locked;
  ASSERT_EQ(OpenSession(peer_.ResourceName(), &locked, VISA_EXCLUSIVE_LOCK), S_OK);
  EXPECT_EQ(Write(a_.Get()), VISA_E_RESOURCE_LOCKED);
  ComPtr<IVisaSession> refused;
  // An unknown lock type at open fails the open itself.
  EXPECT_EQ(OpenSession(peer_.ResourceName(), &refused, 5), VISA_E_INVALID_LOCK_TYPE);
}

struct SpellingRow {
  int line;
  std::wstring_view prefix;  // the name up to the port
  std::wstring_view canonical_prefix;
};

// The lock holds the instrument, whatever name, case, board or address (one
// that reaches the local machine) another session reaches it by; each session
// still reports its own name, and the address of the peer it reached.
TEST_F(LockTest, ALockHoldsTheInstrumentUnderEverySpellingOfItsName) {
  // Every spelling here reaches the local machine. The canonical name adds a board number of 0
  // when none is given and upper-cases the interface, but keeps the host as written.
  const SpellingRow rows[] = {
      {__LINE__, L"TCPIP::localhost::", L"TCPIP0::localhost::"},
      {__LINE__, L"TCPIP::LOCALHOST::", L"TCPIP0::LOCALHOST::"},
      {__LINE__, L"tcpip1::127.0.0.1::", L"TCPIP1::127.0.0.1::"},
      {__LINE__, L"TCPIP::[::ffff:127.0.0.1]::", L"TCPIP0::[::ffff:127.0.0.1]::"},
      {__LINE__, L"TCPIP::0.0.0.0::", L"TCPIP0::0.0.0.0::"},
      {__LINE__, L"TCPIP::0::", L"TCPIP0::0::"},
  };
  const std::wstring port_and_class = std::to_wstring(peer_.Port()) + L"::SOCKET";
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  for (const SpellingRow& row : rows) {
    SCOPED_TRACE(row.line);
    // The IPv6-mapped row runs only where an IPv6 loopback exists.
    if (row.prefix.find(L'[') != std::wstring_view::npos && !HasIpv6Loopback()) continue;
    ComPtr<IVisaSession> other;
    ASSERT_EQ(OpenSession(std::wstring(row.prefix) + port_and_class, &other), S_OK) << ThreadErrorDescription();
    ASSERT_GE(peer_.Accept(), 0);
    EXPECT_EQ(GetText(other.Get(), VISA_ATTR_RSRC_NAME), std::wstring(row.canonical_prefix) + port_and_class);
    EXPECT_EQ(GetText(other.Get(), VISA_ATTR_TCPIP_ADDR), L"127.0.0.1");
    EXPECT_EQ(GetNumber(other.Get(), VISA_ATTR_RSRC_LOCK_STATE), static_cast<ULONG>(VISA_EXCLUSIVE_LOCK));
    EXPECT_EQ(Write(other.Get()), VISA_E_RESOURCE_LOCKED);
    // A session reaching the resource under another spelling is refused both I/O and a lock.
    EXPECT_EQ(Lock(other.Get(), VISA_SHARED_LOCK), VISA_E_TIMEOUT);
  }
}

}  // namespace
