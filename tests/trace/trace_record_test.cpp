/*
 * Tests CMethodTrace, which records a method call into a CTraceLog file. Construction writes the
 * entry part with In parameters; End adds Out parameters, the HRESULT, any error message and the
 * execution time. Records created while another is open are written inside it. The fixture gives
 * each test a temporary registry root, a temporary current folder and a fake clock whose now and
 * local fields set the timestamps, and it switches tracing on under the name trace. The tests
 * cover exact output, escaping, the parameter limit, records that wait for tracing to start, and
 * records that outlive a switch-off or a file close.
 */
#include "trace/trace_record.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_registry_support.h"
#include "trace/trace_log.h"
#include "trace/trace_xml_text.h"
#include "platform/com_runtime.h"
#include "platform/error_info.h"
#include "thread_error_support.h"
#include "trace_test_support.h"

namespace {

// Each descriptor's interface and method strings become the Interface and Name attributes of its
// records.
const CMethodDescriptor kInitialize(GUID_NULL, L"IIviDriver", L"Initialize");
const CMethodDescriptor kReset(GUID_NULL, L"IIviDriverUtility", L"Reset");
const CMethodDescriptor kConfigureMode(GUID_NULL, L"IQuobel", L"ConfigureMode");
const CMethodDescriptor kGetLevel(GUID_NULL, L"IQuobel", L"get_LevelA");

class TraceRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // Clearing the thread's error information keeps one test's leftover error from becoming a
    // Message in the next.
    SetErrorInfo(0, nullptr);
    log_.SetTrace(true);
    // Setting the name opens no file; each test that writes calls StartTracing itself.
    log_.SetTraceName(L"trace");
  }
  void TearDown() override {
    // Closing first lets TearDown check that every trace file left in the folder is well formed,
    // even when a test ends with records still open.
    log_.CloseFile();
    folder_.ExpectTraceFilesWellFormed();
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }

  // The file after it was closed, checked against the trace file's structure.
  std::string ClosedFile(const char* name = "trace.xml") {
    // TearDown closes again later; closing here makes the file complete before it is read and
    // checked against the schema.
    log_.CloseFile();
    const std::string text = ReadFileBytes(name);
    std::string errors;
    EXPECT_TRUE(XmlDocument(text).MatchesTraceSchema(&errors)) << errors;
    return text;
  }

  // Members are built in order, so the log is created after the clock it uses and destroyed before
  // it.
  ScopedRegistryRoot registry_;
  ScopedCurrentFolder folder_;
  FakeTraceClock clock_;
  CTraceLog log_{clock_};
};

TEST_F(TraceRecordTest, AFinishedRecordIsExactlyThisText) {
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  const CBstr text(L"1,\"x\" <&>");
  double level = 0;
  {
    // In parameters are written here. The Out double is written by End, so the 0.25 set later
    // appears, and it comes after the nested Reset record.
    CMethodTrace trace(&log_, kConfigureMode,
                       {TraceInInt32(L"Mode", 2), TraceInString(L"Text", text.Get()), TraceInBool(L"On", VARIANT_TRUE),
                        TraceInInt16(L"Reg", 1), TraceOutDouble(L"val", &level)});
    // Timestamp is clock_.now at construction: the outer record took the clock's starting 1000 and
    // the nested one 2000.
    clock_.now = 2000;
    CMethodTrace nested(&log_, kReset, {});
    clock_.now = 3000;
    // 1000 ticks between start and end are written as 1.000000e-06, so one tick counts as 1e-9 s.
    nested.End(S_OK);
    level = 0.25;
    // Error information set before a failing End becomes the HRESULT's escaped Message, and End
    // leaves it on the thread, as the last check shows.
    SetThreadErrorDescription(L"Quobel: bad \"value\"");
    // 1234567 ticks after the start at 1000, written as ExecutionTime 1.234567e-03.
    clock_.now = 1000 + 1234567;
    trace.End(MakeHResult(0x80047010));
  }
  // Lines end in CRLF and are indented one tab per nesting level. Out parameters follow nested
  // records and precede HRESULT and Execution.
  EXPECT_EQ(ClosedFile(),
            "<?xml version=\"1.0\"?>\r\n"
            "<TraceRecords>\r\n"
            "\t<Method Name=\"ConfigureMode\" Interface=\"IQuobel\" StartTime=\"7:8:9:10\" Thread=\"4242\" "
            "Timestamp=\"1000\">\r\n"
            "\t\t<Parameter Name=\"Mode\" Direction=\"In\" Value=\"2\" DataType=\"Int32\"/>\r\n"
            "\t\t<Parameter Name=\"Text\" Direction=\"In\" Value=\"1,&quot;x&quot; &lt;&amp;&gt;\" "
            "DataType=\"String\"/>\r\n"
            "\t\t<Parameter Name=\"On\" Direction=\"In\" Value=\"true\" DataType=\"Boolean\"/>\r\n"
            "\t\t<Parameter Name=\"Reg\" Direction=\"In\" Value=\"1\" DataType=\"Int16\"/>\r\n"
            "\t\t<Method Name=\"Reset\" Interface=\"IIviDriverUtility\" StartTime=\"7:8:9:10\" Thread=\"4242\" "
            "Timestamp=\"2000\">\r\n"
            "\t\t\t<HRESULT Value=\"0x00000000\"/>\r\n"
            "\t\t\t<Execution ExecutionTime=\"1.000000e-06\"/>\r\n"
            "\t\t</Method>\r\n"
            "\t\t<Parameter Name=\"val\" Direction=\"Out\" Value=\"0.25\" DataType=\"Double\"/>\r\n"
            "\t\t<HRESULT Value=\"0x80047010\" Message=\"Quobel: bad &quot;value&quot;\"/>\r\n"
            "\t\t<Execution ExecutionTime=\"1.234567e-03\"/>\r\n"
            "\t</Method>\r\n"
            "</TraceRecords>\r\n");
  // The error information is still there for the caller.
  EXPECT_EQ(ThreadErrorDescription(), L"Quobel: bad \"value\"");
}

TEST_F(TraceRecordTest, AMessageIsWrittenOnlyForAFailureWithErrorInformation) {
  log_.SetTraceArray(true);
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  struct Row {
    int line;
    HRESULT hr;
    const wchar_t* error;
  };
  // Only the last row, a failure with error information, gets a Message. S_OK and S_FALSE ignore
  // leftover information, and E_FAIL without information writes none.
  const Row rows[] = {
      {__LINE__, S_OK, nullptr},
      {__LINE__, S_OK, L"left over from earlier"},
      {__LINE__, S_FALSE, L"left over from earlier"},
      {__LINE__, E_FAIL, nullptr},
      {__LINE__, MakeHResult(0x8004701D), L"A connection to the instrument has not been established."},
  };
  // Three doubles from lower bound 1. With array tracing on, each of the five records lists all
  // three, giving 15 Element nodes.
  CSafeArray values(SafeArrayCreateVector(VT_R8, 1, 3));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // Cleared for each row, so one row's error information cannot reach the next.
    SetErrorInfo(0, nullptr);
    double level = 0;
    CMethodTrace trace(&log_, kGetLevel, {TraceInArray(L"values", values.Get()), TraceOutDouble(L"val", &level)});
    if (row.error) SetThreadErrorDescription(row.error);
    trace.End(row.hr);
  }
  const XmlDocument doc(ClosedFile());
  EXPECT_EQ(doc.Number("count(/TraceRecords/Method)"), 5);
  EXPECT_EQ(doc.Number("count(//HRESULT[@Message])"), 1);
  EXPECT_EQ(doc.Eval("/TraceRecords/Method[5]/HRESULT/@Message"),
            "A connection to the instrument has not been established.");
  EXPECT_EQ(doc.Number("count(//Parameter[@Name='values']/Element)"), 15);
}

TEST_F(TraceRecordTest, HostileTextLeavesTheFileWellFormed) {
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  // The expected text shows that \x01, \x1B, the NUL, the lone low surrogate and U+FFFF each
  // become "?". Tab, CR, LF, markup characters, ]]> and non-ASCII characters read back unchanged
  // after escaping.
  std::wstring reply = L"+1.5E+00<&\"'>\t\r\n\x01\x1B\u00E9\u20AC\U0001F600";
  // Appended separately because a wide string built from a literal would stop at the NUL.
  reply.push_back(L'\0');
  reply.push_back(static_cast<wchar_t>(0xDFFF));
  reply.append(L"\uFFFF]]>");
  const CBstr text(reply);
  // The Out string is read through &out when End runs.
  BSTR out = text.Get();
  {
    CMethodTrace trace(&log_, kGetLevel, {TraceOutString(L"val", &out)});
    trace.End(E_FAIL);
  }
  const XmlDocument doc(ClosedFile());
  ASSERT_TRUE(doc.Parsed());
  EXPECT_EQ(doc.Eval("//Parameter[@Name='val']/@Value"),
            Utf8FromWide(L"+1.5E+00<&\"'>\t\r\n??\u00E9\u20AC\U0001F600???]]>"));
}

TEST_F(TraceRecordTest, ParametersPastTheTwentyFifthAreNotTraced) {
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  static const wchar_t* kNames[] = {L"p1",  L"p2",  L"p3",  L"p4",  L"p5",  L"p6",  L"p7",  L"p8",  L"p9",
                                    L"p10", L"p11", L"p12", L"p13", L"p14", L"p15", L"p16", L"p17", L"p18",
                                    L"p19", L"p20", L"p21", L"p22", L"p23", L"p24", L"p25", L"p26"};
  {
    CMethodTrace trace(&log_, kConfigureMode, {});
    // Parameters added after construction count toward the same limit: all 26 are added, the first
    // 25 are written, and p26 is not.
    for (const wchar_t* name : kNames) trace.AddParameter(TraceInOutInt32(name, nullptr));
    trace.End(S_OK);
  }
  const XmlDocument doc(ClosedFile());
  EXPECT_EQ(doc.Number("count(//Parameter)"), 25);
  EXPECT_EQ(doc.Eval("//Parameter[last()]/@Name"), "p25");
}

TEST_F(TraceRecordTest, TheInitializeRecordBeginsWhenItsCallStartsTracing) {
  const CBstr resource(L"TCPIP::10.0.0.1::INSTR");
  const CBstr options(L"Simulate=true, DriverSetup=Trace=true");
  {
    // A record made before any file exists writes nothing, neither at its own end nor after
    // tracing starts.
    CMethodTrace before(&log_, kGetLevel, {});  // no file yet: no record
    before.End(S_OK);
    // WhenTracingStarts makes this record wait. When StartTracing succeeds, its entry part is
    // written with the timestamp and start time captured here (1000 and 7:8:9:10), not with the
    // clock values set afterwards.
    CMethodTrace init(&log_, kInitialize,
                      {TraceInString(L"ResourceName", resource.Get()), TraceInBool(L"IdQuery", VARIANT_FALSE),
                       TraceInBool(L"Reset", VARIANT_TRUE), TraceInString(L"OptionString", options.Get())},
                      CMethodTrace::Begin::WhenTracingStarts);
    // Reset, made after tracing starts, takes the new clock value 5000 and is written inside
    // Initialize.
    clock_.now = 5000;
    clock_.local.millisecond = 999;
    ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
    CMethodTrace reset(&log_, kReset, {});
    reset.End(S_OK);
    init.End(S_OK);
  }
  const XmlDocument doc(ClosedFile());
  EXPECT_EQ(doc.Number("count(/TraceRecords/Method)"), 1);
  EXPECT_EQ(doc.Eval("/TraceRecords/Method/@Name"), "Initialize");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method/@Timestamp"), "1000");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method/@StartTime"), "7:8:9:10");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method/Parameter[1]/@Value"), "TCPIP::10.0.0.1::INSTR");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method/Method/@Name"), "Reset");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method/Method/@Timestamp"), "5000");
}

TEST_F(TraceRecordTest, AFailedInitializeEndsTheFileAfterItsOwnRecord) {
  {
    CMethodTrace init(&log_, kInitialize, {}, CMethodTrace::Begin::WhenTracingStarts);
    ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
    // The close request waits for the open Initialize record. Its End writes the record and then
    // the closing root tag, leaving no open file.
    log_.RequestClose();
    init.End(MakeHResult(0x80047042));
  }
  EXPECT_FALSE(log_.HasFile());
  EXPECT_TRUE(ReadFileBytes("trace.xml").ends_with("\t</Method>\r\n</TraceRecords>\r\n"));
  // A start that fails writes nothing, and the waiting record ends quietly.
  log_.SetTraceName(L"missing/trace");
  CMethodTrace init(&log_, kInitialize, {}, CMethodTrace::Begin::WhenTracingStarts);
  EXPECT_EQ(log_.StartTracing(L"Quobel"), MakeHResult(0x80070003u));
  init.End(E_FAIL);
  EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"trace.xml"});
}

TEST_F(TraceRecordTest, TheExitPartFollowsTheEntryPartThroughASwitchOffAndTheCloseRequestAlwaysCounts) {
  // A size limit of 10 is below any one record's size, so the size check after the record fails.
  log_.SetTraceSizeMax(10);
  log_.SetTraceSaveInterval(0);
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  // Opened while tracing is on, this record still writes its exit part after SetTrace(false).
  // Reset, opened while off, is not written at all.
  CMethodTrace trace(&log_, kGetLevel, {});
  log_.SetTrace(false);
  CMethodTrace skipped(&log_, kReset, {});  // Idle now: not written
  skipped.End(S_OK);
  log_.RequestClose();
  // The size check after this record fails (over the limit while Idle); the
  // close request is honoured all the same.
  trace.End(S_OK);
  EXPECT_FALSE(log_.HasFile());
  const XmlDocument doc(ReadFileBytes("trace.xml"));
  EXPECT_EQ(doc.Number("count(//Method)"), 1);
  EXPECT_EQ(doc.Eval("//Method/@Name"), "get_LevelA");
  EXPECT_EQ(doc.Eval("//Method/HRESULT/@Value"), "0x00000000");
}

TEST_F(TraceRecordTest, ARecordOfAClosedFileWritesNothingIntoTheNextOne) {
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  // outer is still open when the nested End closes the file on request. Its End after the next
  // file starts writes nothing there, so next.xml holds only an empty root.
  CMethodTrace outer(&log_, kConfigureMode, {});
  {
    CMethodTrace close(&log_, kReset, {});
    log_.RequestClose();
    close.End(S_OK);  // ends the file with the outer record still open
  }
  log_.SetTraceName(L"next");
  ASSERT_EQ(log_.StartTracing(L"Quobel"), S_OK);
  outer.End(S_OK);
  const XmlDocument first(ReadFileBytes("trace.xml"));
  EXPECT_EQ(first.Eval("/TraceRecords/Method/Method/@Name"), "Reset");
  EXPECT_EQ(ClosedFile("next.xml"), "<?xml version=\"1.0\"?>\r\n<TraceRecords/>\r\n");
}

TEST_F(TraceRecordTest, WithoutALogOrWhileIdleNothingIsWritten) {
  double level = 0;
  // A null log is accepted and writes nothing. With a log whose tracing never started, no file is
  // created either.
  CMethodTrace no_log(nullptr, kGetLevel, {TraceOutDouble(L"val", &level)});
  no_log.End(S_OK);
  CMethodTrace idle(&log_, kGetLevel, {TraceOutDouble(L"val", &level)});
  idle.End(S_OK);
  EXPECT_TRUE(folder_.FileNames().empty());
}

}  // namespace
