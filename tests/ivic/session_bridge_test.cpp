// The bridge between IVI-C sessions and driver objects, over a fake driver:
// registration and its undoing, fetching by cookie, closing, and the COM
// apartment of calling threads.
#include "ivic/session_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ivic/com_apartment.h"
#include "ivicshared/ivi_session.h"
#include "platform/com_runtime.h"
#include "platform/error_info.h"

namespace {

constexpr ViStatus kCannotRecover = VQQUOBEL_ERROR_CANNOT_RECOVER;

// Reference counts only move a number and never free anything, since each driver lives on the
// test's stack. Tests read refs to see which references the bridge still holds.
class FakeDriver final : public IIviDriver {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // refuse_unknown fails only the IUnknown query, while IIviDriver still succeeds. That makes
    // registering the object fail.
    if ((iid == IidOf<IUnknown>() && !refuse_unknown) || iid == IidOf<IIviDriver>()) {
      *object = static_cast<IIviDriver*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Initialize(BSTR, VARIANT_BOOL, VARIANT_BOOL, BSTR) override { return S_OK; }
  // Counts calls. When close_result is a failure, Close leaves COM error information with a
  // description before returning. The bridge is expected to carry that text on as the error.
  HRESULT Close() override {
    ++closes;
    if (FAILED(close_result)) {
      ComPtr<ICreateErrorInfo> create;
      CreateErrorInfo(create.ReleaseAndGetAddressOf());
      create->SetDescription(L"Quobel: Unrecoverable failure.");
      ComPtr<IErrorInfo> info;
      create.As(&info);
      SetErrorInfo(0, info.Get());
    }
    return close_result;
  }
  HRESULT get_DriverOperation(IIviDriverOperation**) override { return E_NOTIMPL; }
  HRESULT get_Identity(IIviDriverIdentity**) override { return E_NOTIMPL; }
  HRESULT get_Utility(IIviDriverUtility**) override { return E_NOTIMPL; }
  HRESULT get_Initialized(VARIANT_BOOL*) override { return E_NOTIMPL; }

  // Starts at 1 for the test's own reference, so 2 means the bridge holds one more.
  ULONG refs = 1;  // the test's own
  int closes = 0;
  bool refuse_unknown = false;
  HRESULT close_result = S_OK;
};

// GetError's own status is ignored here. The 256-byte buffer is enough for every text these tests
// expect.
std::pair<ViStatus, std::string> TakeError(ViSession vi) {
  ViStatus status = 0;
  char text[256] = {};
  IviSession_GetError(vi, sizeof text, &status, text);
  return {status, text};
}

class SessionBridgeTest : public ::testing::Test {
 protected:
  // Each test joins the COM apartment first and clears this thread's session 0 error, so
  // TakeError(0) sees only what the test itself caused.
  void SetUp() override {
    ASSERT_EQ(IviC_EnsureComInitialized(), 0);
    IviSession_ClearError(0);
  }
};

// Registration keeps one reference (refs 2). A fetched pointer adds one and drops it when it
// leaves scope. Close calls the driver's Close once and releases the session's reference (refs 1).
// A second close is refused without calling Close again.
TEST_F(SessionBridgeTest, SessionHoldsTheOnlyLastingReferenceUntilClosed) {
  FakeDriver driver;
  ViSession vi = 0;
  ASSERT_EQ(IviC_CreateSession(&driver, &vi), 0);
  EXPECT_NE(vi, 0u);
  EXPECT_EQ(driver.refs, 2u);
  {
    ComPtr<IIviDriver> fetched;
    ASSERT_EQ(IviC_GetInterface(vi, &fetched), 0);
    EXPECT_EQ(fetched.Get(), &driver);
  }
  EXPECT_EQ(driver.refs, 2u);
  EXPECT_EQ(IviC_Close(vi), 0);
  EXPECT_EQ(driver.closes, 1);
  EXPECT_EQ(driver.refs, 1u);
  EXPECT_EQ(IviC_Close(vi), VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
  EXPECT_EQ(driver.closes, 1);
}

TEST_F(SessionBridgeTest, FailedRegistrationLeavesNothingBehind) {
  FakeDriver driver;
  driver.refuse_unknown = true;
  uint32_t before = 0;
  ASSERT_EQ(IviSession_New(&before), 0);
  // Preset to 77 to show that a failed registration writes 0 back.
  ViSession vi = 77;
  EXPECT_EQ(IviC_CreateSession(&driver, &vi), kCannotRecover);
  EXPECT_EQ(vi, 0u);
  EXPECT_EQ(driver.refs, 1u);
  // The session made for the driver (the next handle) is gone again.
  uint32_t data = 0;
  // Looks up the handle made right after the one held in before, which must already be disposed.
  EXPECT_EQ(IviSession_GetDataPtr(before + 1, &data), VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
  EXPECT_EQ(TakeError(0),
            std::make_pair(kCannotRecover,
                           std::string("Could not register IVI-COM driver pointer in global interface table.")));
  IviSession_Dispose(before);
}

TEST_F(SessionBridgeTest, FailingCloseStillRevokesAndDisposesAndKeepsItsText) {
  FakeDriver driver;
  // A failing HRESULT, so Close leaves its error text behind.
  driver.close_result = MakeHResult(0x80047000);
  ViSession vi = 0;
  ASSERT_EQ(IviC_CreateSession(&driver, &vi), 0);
  // Even when Close fails, the bridge releases its reference and ends the session.
  EXPECT_EQ(IviC_Close(vi), kCannotRecover);
  EXPECT_EQ(driver.refs, 1u);
  uint32_t data = 0;
  EXPECT_EQ(IviSession_GetDataPtr(vi, &data), VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
  // The session is gone, so its last error is read on session 0.
  EXPECT_EQ(TakeError(0), std::make_pair(kCannotRecover, std::string("Quobel: Unrecoverable failure.")));
}

// The session's data word is set directly to a cookie that no registered object has.
TEST_F(SessionBridgeTest, CookieThatNamesNoObject) {
  uint32_t vi = 0;
  ASSERT_EQ(IviSession_New(&vi), 0);
  ASSERT_EQ(IviSession_SetDataPtr(vi, 0xFFFFFFF0u), 0);
  ComPtr<IUnknown> object;
  // The failed fetch leaves the object null and puts its text on the session, which is still alive
  // at that point.
  EXPECT_EQ(IviC_GetDriverFromSession(vi, object.ReleaseAndGetAddressOf()), kCannotRecover);
  EXPECT_FALSE(object);
  EXPECT_EQ(TakeError(vi), std::make_pair(kCannotRecover, std::string("Could not retrieve pointer to IVI-COM driver "
                                                                      "from global interface table.")));
  // Closing revokes what it can and ends the session whatever happened.
  EXPECT_EQ(IviC_ReleaseSession(vi), kCannotRecover);
  EXPECT_EQ(TakeError(0), std::make_pair(kCannotRecover, std::string("Could not remove IVI-COM driver pointer from "
                                                                     "global interface table.")));
  uint32_t data = 0;
  // ReleaseSession ended the session even though removing the object failed.
  EXPECT_EQ(IviSession_GetDataPtr(vi, &data), VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
}

// Session 0 is refused both for the raw object and for the identity interface.
TEST_F(SessionBridgeTest, SessionZeroHasNoObject) {
  ComPtr<IUnknown> object;
  EXPECT_EQ(IviC_GetDriverFromSession(0, object.ReleaseAndGetAddressOf()), VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
  ComPtr<IIviDriverIdentity> identity;
  EXPECT_EQ(IviC_GetDriverIdentity(0, &identity), VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
}

// Whether the calling thread is in the multithreaded apartment, asked without
// changing its count.
bool InMultithreadedApartment() {
  // An apartment-threaded init fails with RPC_E_CHANGED_MODE only on a thread already in the
  // multithreaded apartment. When it succeeds, the count it just added is removed again.
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == RPC_E_CHANGED_MODE;
}

// Calling it twice must still add only one initialisation. After a single CoUninitialize, a new
// apartment-threaded init returns S_OK rather than S_FALSE, so no count was left behind.
TEST(ComApartmentTest, ThreadJoinsTheMultithreadedApartmentOnce) {
  std::thread([] {
    EXPECT_EQ(IviC_EnsureComInitialized(), 0);
    EXPECT_EQ(IviC_EnsureComInitialized(), 0);
    EXPECT_TRUE(InMultithreadedApartment());
    // One initialisation only: a single uninitialisation leaves the apartment.
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
  }).join();
}

TEST(ComApartmentTest, ThreadsInitialisedByTheirOwnersKeepTheirCount) {
  // The owner picks the apartment kind. The function must neither change it nor add a count of its
  // own.
  for (const DWORD kind : {COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED}) {
    SCOPED_TRACE(kind);
    std::thread([kind] {
      ASSERT_EQ(CoInitializeEx(nullptr, kind), S_OK);
      EXPECT_EQ(IviC_EnsureComInitialized(), 0);
      EXPECT_EQ(IviC_EnsureComInitialized(), 0);
      CoUninitialize();
      // The owner's one uninitialisation left the apartment: nothing was added.
      EXPECT_EQ(CoInitializeEx(nullptr, kind == COINIT_MULTITHREADED ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED),
                S_OK);
      CoUninitialize();
    }).join();
  }
}

}  // namespace
