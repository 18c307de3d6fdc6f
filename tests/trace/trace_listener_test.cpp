/*
 * Checks that CTraceLog hands each finished top-level record to the listener objects registered in
 * a scoped registry. It passes over listeners that fail or cannot listen, and it drops records
 * made while a listener runs. Each start replaces the listeners, none are made while Trace is off,
 * and a failed listing fails the start only while Trace is on. The fixture's control_ shows what
 * the loaded listeners received, and TearDown checks every trace file the test left.
 */
#include <gtest/gtest.h>

#include <string>

#include "temp_registry_support.h"
#include "trace/trace_log.h"
#include "trace/trace_record.h"
#include "trace/trace_xml_text.h"
#include "platform/com_runtime.h"
#include "platform/registry.h"
#include "trace_listener.h"
#include "trace_listener_support.h"
#include "trace_test_support.h"

namespace {

const CMethodDescriptor kConfigureMode(GUID_NULL, L"IQuobel", L"ConfigureMode");
const CMethodDescriptor kGetMode(GUID_NULL, L"IQuobel", L"get_OperatingMode");
const CMethodDescriptor kInitialize(GUID_NULL, L"IIviDriver", L"Initialize");

class TraceListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(listeners_.Loaded());
    // Shared with the loaded listeners: the calls they recorded, their counters and the on_event
    // hook.
    control_ = &listeners_.Control();
    log_.SetTrace(true);
    log_.SetTraceName(L"trace");
  }
  void TearDown() override {
    // Closing first ends the file, so the check that follows sees a finished document.
    log_.CloseFile();
    folder_.ExpectTraceFilesWellFormed();
    CoUninitialize();
  }

  void Register(const CLSID& clsid, bool listener = true) { listeners_.Register(clsid, listener); }

  // A top-level call with one nested call.
  void OuterCall() {
    // The inner record ends before the outer one, so only the outer one is top-level and reaches
    // listeners, with the inner nested in it.
    LONG mode = 1;
    CMethodTrace outer(&log_, kConfigureMode, {TraceInInt32(L"Mode", 1)});
    CMethodTrace inner(&log_, kGetMode, {TraceOutInt32(L"val", &mode)});
    inner.End(S_OK);
    outer.End(S_OK);
  }

  ScopedRegistryRoot registry_;
  ScopedCurrentFolder folder_;
  LoadedTraceListeners listeners_;
  FakeTraceClock clock_;
  // Declared after clock_ because members are built in declaration order and the log is handed
  // clock_.
  CTraceLog log_{clock_};
  TraceListenerControl* control_ = nullptr;
};

TEST_F(TraceListenerTest, EachTopLevelRecordReachesTheListenerOnceAsTheFileHasIt) {
  Register(kRecordingListener);
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  EXPECT_EQ(log_.ListenerCount(), 1u);
  OuterCall();
  OuterCall();
  ASSERT_EQ(control_->recorded.size(), 2u);
  const std::string file = ReadFileBytes("trace.xml");
  // Each recorded text must match the file's bytes in order, starting at the first record.
  size_t at = file.find("<Method");
  for (const TraceEventCall& call : control_->recorded) {
    EXPECT_EQ(call.types[0], VT_UI4);
    EXPECT_EQ(call.types[1], VT_BSTR);
    EXPECT_EQ(call.types[2], VT_I4);
    EXPECT_EQ(call.types[3], VT_BSTR);
    EXPECT_EQ(call.process_id, 777u);
    EXPECT_EQ(call.identifier, L"Quobel");
    EXPECT_EQ(call.kind, 1);
    const std::string text = Utf8FromWide(call.record);
    EXPECT_EQ(file.substr(at, text.size()), text);
    EXPECT_TRUE(text.starts_with("<Method Name=\"ConfigureMode\""));
    EXPECT_TRUE(text.ends_with("</Method>\r\n"));
    std::string errors;
    const XmlDocument record(text);
    EXPECT_TRUE(record.MatchesTraceSchema(&errors, true)) << errors;
    EXPECT_EQ(record.Eval("/Method/Method/@Name"), "get_OperatingMode");
    // Records after the first start with a tab in the file, which the listener's text lacks, so
    // `at` steps one byte more.
    at += text.size() + 1;  // past the tab of the next record
  }
}

TEST_F(TraceListenerTest, ListenersThatFailOrCannotListenArePassedOver) {
  Register(kFailingListener);
  Register(kMemberlessListener);
  Register(kPlainObject);
  Register(kRecordingListener);
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  // Four are registered; the failing and memberless ones stay, and the object without IDispatch is
  // dropped.
  EXPECT_EQ(log_.ListenerCount(), 3u);  // the object without IDispatch is left out
  OuterCall();
  EXPECT_EQ(control_->failing_calls, 1);
  EXPECT_EQ(control_->recorded.size(), 1u);
}

TEST_F(TraceListenerTest, AListenersOwnCallsLeaveNoRecordAndDoNotReachTheListeners) {
  Register(kRecordingListener);
  struct Reentry {
    CTraceLog* log;
    int depth = 0;
  } reentry{&log_};
  control_->context = &reentry;
  // Runs during delivery of each top-level record; its nested call must reach neither the file nor
  // the listeners. So depth ends at 2, two calls are recorded, and the file holds two top-level
  // Methods, 4 counting the inner ones.
  control_->on_event = [](void* context) {
    auto* self = static_cast<Reentry*>(context);
    ++self->depth;
    CMethodTrace call(self->log, kGetMode, {});
    call.End(S_OK);
  };
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  OuterCall();
  OuterCall();
  EXPECT_EQ(reentry.depth, 2);
  EXPECT_EQ(control_->recorded.size(), 2u);
  log_.CloseFile();
  const XmlDocument doc(ReadFileBytes("trace.xml"));
  EXPECT_EQ(doc.Number("count(/TraceRecords/Method)"), 2);
  EXPECT_EQ(doc.Number("count(//Method)"), 4);
}

TEST_F(TraceListenerTest, AListenerThatStartsTracingAnewStillLeavesNoRecord) {
  Register(kRecordingListener);
  // With the default name, each restart inside the listener opens a new file: two files hold one
  // OuterCall each (2 Methods), and the last file is empty.
  log_.SetTraceName(L"");
  control_->context = &log_;
  control_->on_event = [](void* context) {
    auto* log = static_cast<CTraceLog*>(context);
    CMethodTrace init(log, kInitialize, {}, CMethodTrace::Begin::WhenTracingStarts);
    // Switching off leaves the file open, so the StartTracing that follows opens another file.
    log->SetTrace(false);  // like an Initialize that switches off and on again
    log->SetTrace(true);
    EXPECT_EQ(log->StartTracing(L"Quobel"), S_OK);
    init.End(S_OK);
  };
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  OuterCall();
  OuterCall();
  log_.CloseFile();
  const std::vector<std::string> files = folder_.FileNames();
  ASSERT_EQ(files.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const XmlDocument doc(ReadFileBytes(files[i]));
    std::string errors;
    EXPECT_TRUE(doc.MatchesTraceSchema(&errors)) << errors;
    EXPECT_EQ(doc.Number("count(//Method)"), i < 2 ? 2 : 0);
  }
}

TEST_F(TraceListenerTest, EachStartReplacesTheListenersSoNoRecordArrivesTwice) {
  Register(kRecordingListener);
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  log_.CloseFile();
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  EXPECT_EQ(log_.ListenerCount(), 1u);
  // One live object after two starts shows the first start's listener was released.
  EXPECT_EQ(control_->objects_alive, 1);
  OuterCall();
  EXPECT_EQ(control_->recorded.size(), 1u);
}

TEST_F(TraceListenerTest, WithTraceOffNoListenerIsMadeAndNoFileWritten) {
  Register(kRecordingListener);
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  log_.CloseFile();
  log_.SetTrace(false);
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  EXPECT_EQ(log_.ListenerCount(), 0u);
  EXPECT_EQ(control_->objects_alive, 0);
  // Removes the first start's file, so an empty folder afterwards proves nothing was written.
  std::remove("trace.xml");
  OuterCall();
  EXPECT_TRUE(control_->recorded.empty());
  EXPECT_TRUE(folder_.FileNames().empty());
}

TEST_F(TraceListenerTest, AListingThatFailsFailsTheStartOnlyWhileTraceIsOn) {
  // A corrupt hive makes the listing fail; with Trace off it is never read.
  registry_.WriteHiveText("user.reg", "not a hive");
  log_.SetTrace(false);
  EXPECT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  log_.SetTrace(true);
  EXPECT_EQ(log_.StartTracing(L"Quobel"), E_REGISTRY_CORRUPT);
  EXPECT_EQ(log_.GetState(), CTraceLog::State::Idle);
  EXPECT_TRUE(folder_.FileNames().empty());
}

}  // namespace
