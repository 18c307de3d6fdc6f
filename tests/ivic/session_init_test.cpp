// Opening a session over a stand-in driver class: what init passes to
// Initialize, what a failure leaves behind and where its text goes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "child_answer_support.h"
#include "temp_registry_support.h"
#include "fake_driver_module.h"
#include "ivic/session_bridge.h"
#include "ivicshared/ivi_session.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace {

// Returns the status and text that IviSession_GetError reports for vi; session 0 is where the
// tests below expect init failures to land. The zeroed buffer gives an empty string if nothing is
// copied.
std::pair<ViStatus, std::string> TakeError(ViSession vi) {
  ViStatus status = 0;
  char text[256] = {};
  IviSession_GetError(vi, sizeof text, &status, text);
  return {status, text};
}

// Each test runs under its own registry root, with the driver class pointing at the module that
// IVIC_FAKE_DRIVER_MODULE names, and with that module's control block reset.
class SessionInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_unique<ScopedRegistryRoot>();
    // Registers the module path as the default value of the class's InprocServer32 key, which is
    // where init looks up the server to load for CLSID_Quobel.
    ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine,
                                L"SOFTWARE\\Classes\\CLSID\\" + FormatGuid(CLSID_Quobel) + L"\\InprocServer32", L"",
                                NarrowToWide(IVIC_FAKE_DRIVER_MODULE)),
              S_OK);
    // The test opens the module itself to reach the control block through its exported function.
    // The handle stays open until TearDown.
    module_ = dlopen(IVIC_FAKE_DRIVER_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    auto control = reinterpret_cast<FakeDriverControlFn>(dlsym(module_, kFakeDriverControlSymbol));
    ASSERT_NE(control, nullptr);
    // The block is overwritten with defaults so counters and configured results from an earlier
    // test do not carry over.
    control_ = control();
    *control_ = FakeDriverControl();
    // Leaves an older error on session 0 so that the failure tests can show a new failure replaces
    // it.
    IviSession_SetError(0, -1, "an older error");
  }
  void TearDown() override {
    // Every driver object created during the test must have been destroyed by the end, whether
    // init succeeded or failed.
    EXPECT_EQ(control_->objects_alive, 0);
    // The module is closed before the registry root is dropped, the reverse of the order in SetUp.
    if (module_) dlclose(module_);
    root_.reset();
  }

  std::unique_ptr<ScopedRegistryRoot> root_;
  void* module_ = nullptr;
  FakeDriverControl* control_ = nullptr;
};

// Checks the conversions init applies. The byte 0xE9 in the narrow resource arrives in Initialize
// as U+00E9. An id query of 0x0100 becomes VARIANT_TRUE, so any nonzero value counts even when its
// low byte is zero. Reset 0 becomes VARIANT_FALSE, and a null options string is passed as null
// rather than empty.
TEST_F(SessionInitTest, PassesItsArgumentsToInitialize) {
  ViSession vi = 0;
  ASSERT_EQ(IviC_InitWithOptions("GPIB0::5::INSTR \xe9", 0x0100, 0, nullptr, &vi), 0);
  EXPECT_NE(vi, 0u);
  EXPECT_EQ(control_->resource, L"GPIB0::5::INSTR \u00e9");
  EXPECT_TRUE(control_->options_null);
  EXPECT_EQ(control_->id_query, VARIANT_TRUE);
  EXPECT_EQ(control_->reset, VARIANT_FALSE);
  // While the session is open, exactly one driver object exists. Closing it must call the driver's
  // Close once.
  EXPECT_EQ(control_->objects_alive, 1);
  EXPECT_EQ(IviC_Close(vi), 0);
  EXPECT_EQ(control_->closes, 1);
}

// When Initialize fails, vi is reset from 55 to 0 and Close is never called. The driver's error
// text is reported on session 0, and the HRESULT 0x80047060 maps to the status 0xBFFA0060.
TEST_F(SessionInitTest, FailedInitializeDestroysTheObjectAndReportsOnSessionZero) {
  control_->initialize_result = MakeHResult(0x80047060);
  control_->initialize_error = L"Quobel: Unknown resource.";
  ViSession vi = 55;
  EXPECT_EQ(IviC_InitWithOptions("x", 1, 1, "", &vi), static_cast<ViStatus>(0xBFFA0060));
  EXPECT_EQ(vi, 0u);
  EXPECT_EQ(control_->closes, 0);
  EXPECT_EQ(TakeError(0), std::make_pair(static_cast<ViStatus>(0xBFFA0060), std::string("Quobel: Unknown resource.")));
}

// With no error information from the driver, the text is the standard message for status
// 0xBFFA005E. It is not the older error that SetUp left on session 0.
TEST_F(SessionInitTest, FailureWithoutErrorInformationIsNotReportedWithAnOlderText) {
  control_->initialize_result = MakeHResult(0x8004705E);
  ViSession vi = 0;
  EXPECT_EQ(IviC_InitWithOptions("x", 1, 1, "", &vi), static_cast<ViStatus>(0xBFFA005E));
  EXPECT_EQ(TakeError(0),
            std::make_pair(static_cast<ViStatus>(0xBFFA005E), std::string("Instrument ID query failed.")));
}

// The driver refuses the interface query, so registration fails after a successful Initialize. The
// session is created and then taken back. The handle made just before init is one less than the
// handle init would have used, so before + 1 being invalid shows nothing was left open. That
// handle is disposed at the end.
TEST_F(SessionInitTest, RegistrationFailureAfterInitializeClosesTheDriverAndUndoesEverything) {
  control_->refuse_unknown_query = true;
  uint32_t before = 0;
  ASSERT_EQ(IviSession_New(&before), 0);
  ViSession vi = 55;
  EXPECT_EQ(IviC_InitWithOptions("x", 0, 0, "", &vi), VQQUOBEL_ERROR_CANNOT_RECOVER);
  EXPECT_EQ(vi, 0u);
  EXPECT_EQ(control_->initializes, 1);
  EXPECT_EQ(control_->closes, 1);
  uint32_t data = 0;
  EXPECT_EQ(IviSession_GetDataPtr(before + 1, &data), VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
  EXPECT_EQ(TakeError(0),
            std::make_pair(VQQUOBEL_ERROR_CANNOT_RECOVER,
                           std::string("Could not register IVI-COM driver pointer in global interface table.")));
  IviSession_Dispose(before);
}

// A warning HRESULT from Initialize still opens the session. Its status and text go on the new
// session, not on session 0.
TEST_F(SessionInitTest, WarningOfInitializeOpensTheSessionAndStaysOnIt) {
  control_->initialize_result = MakeHResult(0x00047065);
  control_->initialize_error = L"Quobel: ID Query is not supported by this instrument.";
  ViSession vi = 0;
  EXPECT_EQ(IviC_InitWithOptions("x", 1, 0, "", &vi), VQQUOBEL_WARN_NSUP_ID_QUERY);
  ASSERT_NE(vi, 0u);
  EXPECT_EQ(TakeError(vi), std::make_pair(VQQUOBEL_WARN_NSUP_ID_QUERY,
                                          std::string("Quobel: ID Query is not supported by this instrument.")));
  EXPECT_EQ(IviC_Close(vi), 0);
}

// With an empty root in place the class cannot be found. Init gives 0x80000000 with an empty text
// and never reaches Initialize.
TEST_F(SessionInitTest, UnregisteredClassGivesTheUnmappedStatus) {
  const ScopedRegistryRoot empty;
  ViSession vi = 55;
  EXPECT_EQ(IviC_InitWithOptions("x", 0, 0, "", &vi), static_cast<ViStatus>(0x80000000));
  EXPECT_EQ(vi, 0u);
  EXPECT_EQ(control_->initializes, 0);
  EXPECT_EQ(TakeError(0), std::make_pair(static_cast<ViStatus>(0x80000000), std::string()));
}

// A driver server path that names no regular file fails init at once: the
// loader would wait for ever on a FIFO.
TEST_F(SessionInitTest, AServerPathThatNamesNoRegularFileFailsWithoutWaiting) {
  // A FIFO and a folder, each named like a shared library, plus /dev/null: three paths that are
  // not regular files.
  const std::string fifo = root_->Folder() + "/fifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = root_->Folder() + "/folder.so";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine,
                                L"SOFTWARE\\Classes\\CLSID\\" + FormatGuid(CLSID_Quobel) + L"\\InprocServer32", L"",
                                NarrowToWide(path)),
              S_OK);
    // Init runs in a child process so that a wait that never ends shows up as an unanswered child
    // rather than a hung test. The child returns S_OK when vi was set, so an open session would
    // fail the status check.
    const ChildAnswer answer = CallInChild([] {
      ViSession vi = 55;
      const ViStatus status = IviC_InitWithOptions("x", 0, 0, "", &vi);
      return vi == 0 ? status : static_cast<ViStatus>(S_OK);
    });
    ASSERT_TRUE(answer.answered) << "init waited";
    EXPECT_EQ(answer.hr, static_cast<ViStatus>(0x80000000));
  }
  // None of the three paths got as far as Initialize.
  EXPECT_EQ(control_->initializes, 0);
}

}  // namespace
