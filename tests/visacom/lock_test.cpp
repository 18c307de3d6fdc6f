// Locks between sessions of one resource: exclusive and shared locks, keys,
// nesting, waiting, and I/O refused to a session without the lock.
#include <future>
#include <thread>

#include "session_support.h"

namespace {

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (ComPtr<IVisaSession>* session : {&a_, &b_, &c_}) {
      ASSERT_EQ(OpenSession(peer_.ResourceName(), session), S_OK);
      ASSERT_GE(peer_.Accept(), 0);
    }
  }
  static HRESULT Lock(IVisaSession* session, LONG type, const wchar_t* key = nullptr, LONG timeout = 0,
                      std::wstring* access_key = nullptr) {
    CBstr requested(key ? key : L"");
    CBstr granted;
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
  EXPECT_EQ(Lock(b_.Get(), VISA_EXCLUSIVE_LOCK, nullptr, 50), VISA_E_TIMEOUT);
  EXPECT_EQ(Lock(b_.Get(), VISA_SHARED_LOCK, nullptr, 0), VISA_E_TIMEOUT);
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);
  EXPECT_EQ(Write(b_.Get()), S_OK);
  EXPECT_EQ(GetNumber(b_.Get(), VISA_ATTR_RSRC_LOCK_STATE), static_cast<ULONG>(VISA_NO_LOCK));
}

TEST_F(LockTest, SharedLockIsJoinedByItsKeyOnly) {
  std::wstring key;
  ASSERT_EQ(Lock(a_.Get(), VISA_SHARED_LOCK, nullptr, 0, &key), S_OK);
  EXPECT_FALSE(key.empty());
  std::wstring joined;
  EXPECT_EQ(Lock(b_.Get(), VISA_SHARED_LOCK, key.c_str(), 0, &joined), S_OK);
  EXPECT_EQ(joined, key);
  EXPECT_EQ(Lock(c_.Get(), VISA_SHARED_LOCK, L"other key", 0), VISA_E_TIMEOUT);
  EXPECT_EQ(Write(a_.Get()), S_OK);
  EXPECT_EQ(Write(b_.Get()), S_OK);
  EXPECT_EQ(Write(c_.Get()), VISA_E_RESOURCE_LOCKED);
  EXPECT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK, nullptr, 0), VISA_E_TIMEOUT);
  EXPECT_EQ(GetNumber(c_.Get(), VISA_ATTR_RSRC_LOCK_STATE), static_cast<ULONG>(VISA_SHARED_LOCK));
}

TEST_F(LockTest, RequestedKeyNamesANewSharedLock) {
  std::wstring key;
  ASSERT_EQ(Lock(a_.Get(), VISA_SHARED_LOCK, L"bench", 0, &key), S_OK);
  EXPECT_EQ(key, L"bench");
  EXPECT_EQ(Lock(b_.Get(), VISA_SHARED_LOCK, L"bench", 0), S_OK);
}

TEST_F(LockTest, LocksNestAndUnlockOneAtATime) {
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);
  EXPECT_EQ(Write(b_.Get()), VISA_E_RESOURCE_LOCKED);
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);
  EXPECT_EQ(Write(b_.Get()), S_OK);
  EXPECT_EQ(a_->UnlockRsrc(), VISA_E_SESSION_NOT_LOCKED);
}

TEST_F(LockTest, BadLockTypeIsRefused) {
  for (const LONG type : {VISA_NO_LOCK, 3, -1}) {
    EXPECT_EQ(Lock(a_.Get(), type), VISA_E_INVALID_LOCK_TYPE) << type;
  }
}

TEST_F(LockTest, WaitingLockIsGrantedWhenTheHolderUnlocks) {
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  auto waiting = std::async(std::launch::async, [&] { return Lock(b_.Get(), VISA_EXCLUSIVE_LOCK, nullptr, 5000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(a_->UnlockRsrc(), S_OK);
  EXPECT_EQ(waiting.get(), S_OK);
  EXPECT_EQ(Write(a_.Get()), VISA_E_RESOURCE_LOCKED);
}

TEST_F(LockTest, ClosingASessionReleasesItsLocks) {
  ASSERT_EQ(Lock(a_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  ASSERT_EQ(a_->Close(), S_OK);
  EXPECT_EQ(Write(b_.Get()), S_OK);
  ASSERT_EQ(Lock(b_.Get(), VISA_EXCLUSIVE_LOCK), S_OK);
  b_.Reset();
  EXPECT_EQ(Write(c_.Get()), S_OK);
}

TEST_F(LockTest, OpenWithALockTakesIt) {
  ComPtr<IVisaSession> locked;
  ASSERT_EQ(OpenSession(peer_.ResourceName(), &locked, VISA_EXCLUSIVE_LOCK), S_OK);
  EXPECT_EQ(Write(a_.Get()), VISA_E_RESOURCE_LOCKED);
  ComPtr<IVisaSession> refused;
  EXPECT_EQ(OpenSession(peer_.ResourceName(), &refused, 5), VISA_E_INVALID_LOCK_TYPE);
}

}  // namespace
