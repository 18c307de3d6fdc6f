// The method trace of a real driver object: DRIVERSETUP switches it on,
// Initialize starts the file, every COM call leaves its record, and Close, a
// failed Initialize or the final release end the file well formed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_character_replies.h"
#include "temp_registry_support.h"
#include "trace/trace_xml_text.h"
#include "platform/com_runtime.h"
#include "quobel_test_support.h"
#include "scripted_instrument_support.h"
#include "trace_listener_support.h"
#include "trace_test_support.h"

namespace {

// The HRESULT that Initialize returns when the identity check fails; the failed-Initialize test
// expects it both as the call's return value and as the HRESULT Value in the file's only record.
constexpr HRESULT kIdQueryFailed = MakeHResult(0x8004705E);

// Each test gets a fresh COM apartment, a scoped registry root, a scoped folder that trace files
// are written to and listed from, the loaded trace listeners and a new driver object. Members are
// built in declaration order and destroyed in reverse, so the object goes before the listeners,
// folder and registry root.
class TraceDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // ASSERT in SetUp ends the test here, so no test body runs with the listeners unloaded and no
    // object is created.
    ASSERT_TRUE(listeners_.Loaded());
    object_ = NewQuobel();
  }
  // The object is released first, because the final release is what closes a file a test left
  // open. Only after that can every file in the folder be checked as well formed. COM is
  // uninitialised last, once no object remains.
  void TearDown() override {
    object_.Reset();
    folder_.ExpectTraceFilesWellFormed();
    CoUninitialize();
  }

  // Initializes against a fixed TCP resource. id_query and reset default to 0, which is
  // VARIANT_FALSE. The options text carries Simulate and the DriverSetup trace settings that the
  // test wants.
  HRESULT Init(const wchar_t* options, VARIANT_BOOL id_query = 0, VARIANT_BOOL reset = 0) {
    CBstr resource(L"TCPIP::127.0.0.1::5025::SOCKET"), text(options);
    return load()->Initialize(resource.Get(), id_query, reset, text.Get());
  }
  // A borrowed pointer: the fixture's ComPtr holds the reference, so callers must not release it.
  IQuobel* load() { return object_.Get(); }

  // The trace file, which must be well formed and have the trace structure:
  // In parameters, nested records, Out parameters, one HRESULT, one Execution.
  static XmlDocument TraceFile(const std::string& name) {
    // Both checks use EXPECT, so a bad file is reported but the document is still returned for the
    // caller's own queries. A leading 0x8 marks a failure HRESULT, such as 0x8004705E, while
    // success is 0x00000000. The count therefore finds any success that wrongly carries a Message.
    XmlDocument doc(ReadFileBytes(name));
    std::string errors;
    EXPECT_TRUE(doc.MatchesTraceSchema(&errors)) << name << ": " << errors;
    // A Message stands only on a failure.
    EXPECT_EQ(doc.Number("count(//HRESULT[@Message and not(starts-with(@Value, '0x8'))])"), 0) << name;
    return doc;
  }

  ScopedRegistryRoot registry_;
  ScopedCurrentFolder folder_;
  LoadedTraceListeners listeners_;
  ComPtr<Quobel> object_;
};

// Ten calls give ten top-level records, numbered from 1 in call order. The failing ConfigureMode
// still gets its record (the 6th), and ErrorQuery on the utility interface is the 9th.
TEST_F(TraceDriverTest, EveryCallLeavesItsRecordWithItsParametersAndResult) {
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=Trace=true, TraceName=calls"), S_OK);
  ASSERT_EQ(load()->put_LevelA(2.5), S_OK);
  double level = 0;
  ASSERT_EQ(load()->get_LevelA(&level), S_OK);
  ASSERT_EQ(load()->put_InputEnabled(VARIANT_TRUE), S_OK);
  ASSERT_EQ(load()->ConfigureMode(QuobelModeConstantPower), S_OK);
  // 99 lies outside the mode enumeration, so the call fails. Its record holds the In value 99, an
  // HRESULT starting with 0x8 and a non-empty Message.
  EXPECT_TRUE(FAILED(load()->ConfigureMode(static_cast<QuobelModeEnum>(99))));
  SHORT trip = -1;
  ASSERT_EQ(load()->QueryInputTripRegister(&trip), S_OK);
  ComPtr<IIviDriverUtility> utility;
  ASSERT_EQ(load()->get_Utility(utility.ReleaseAndGetAddressOf()), S_OK);
  LONG code = -1;
  CBstr message;
  ASSERT_EQ(utility->ErrorQuery(&code, &message), S_OK);
  ASSERT_EQ(load()->Close(), S_OK);
  // Close ends the file. Exactly one file exists, named from TraceName with .xml added.
  EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"calls.xml"});

  const XmlDocument doc = TraceFile("calls.xml");
  const std::string records = "/TraceRecords/Method";
  struct Row {
    std::string xpath;
    std::string value;
  };
  // Each row pairs an XPath expression with the string Eval must return. Record [3] is get_LevelA,
  // so its Out parameter reads back the 2.5 that record [2] wrote.
  const Row rows[] = {
      {"count(" + records + ")", "10"},
      {records + "[1]/@Name", "Initialize"},
      {records + "[1]/@Interface", "IIviDriver"},
      {records + "[2]/@Name", "put_LevelA"},
      {records + "[2]/@Interface", "IQuobel"},
      {records + "[2]/Parameter/@Name", "val"},
      {records + "[2]/Parameter/@Direction", "In"},
      {records + "[2]/Parameter/@Value", "2.5"},
      {records + "[2]/Parameter/@DataType", "Double"},
      {records + "[2]/HRESULT/@Value", "0x00000000"},
      {records + "[3]/Parameter/@Direction", "Out"},
      {records + "[3]/Parameter/@Value", "2.5"},
      {records + "[4]/Parameter/@Value", "true"},
      {records + "[4]/Parameter/@DataType", "Boolean"},
      {records + "[5]/Parameter/@Name", "Mode"},
      {records + "[5]/Parameter/@DataType", "Int32"},
      {records + "[5]/Parameter/@Value", std::to_string(QuobelModeConstantPower)},
      {records + "[6]/Parameter/@Value", "99"},
      {"starts-with(" + records + "[6]/HRESULT/@Value, '0x8')", "true"},
      {"string-length(" + records + "[6]/HRESULT/@Message) > 0", "true"},
      // A register value is a 16-bit integer, not a boolean.
      {records + "[7]/Parameter/@DataType", "Int16"},
      {records + "[7]/Parameter/@Value", "0"},
      {records + "[8]/@Name", "get_Utility"},
      {records + "[8]/Parameter/@DataType", "IUnknown"},
      {records + "[9]/@Interface", "IIviDriverUtility"},
      {records + "[9]/Parameter[1]/@Name", "ErrorCode"},
      {records + "[9]/Parameter[1]/@Direction", "Out"},
      {records + "[9]/Parameter[2]/@Name", "ErrorMessage"},
      {records + "[9]/Parameter[2]/@DataType", "String"},
      {records + "[10]/@Name", "Close"},
      {"count(" + records + "[10]/Parameter)", "0"},
  };
  // EXPECT rather than ASSERT, so every row that does not match is reported, each tagged with its
  // XPath.
  for (const Row& row : rows) EXPECT_EQ(doc.Eval(row.xpath), row.value) << row.xpath;
}

// With IdQuery and Reset both true, Initialize's record holds four In parameters and a nested
// Reset record from the utility interface. Close is then top-level record 2, so the nested Reset
// is not counted among the top-level records.
TEST_F(TraceDriverTest, TheInitializeRecordHoldsItsArgumentsAndTheNestedReset) {
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=Trace=true, TraceName=init", VARIANT_TRUE, VARIANT_TRUE), S_OK);
  ASSERT_EQ(load()->Close(), S_OK);
  const XmlDocument doc = TraceFile("init.xml");
  const std::string init = "/TraceRecords/Method[1]";
  EXPECT_EQ(doc.Eval(init + "/@Name"), "Initialize");
  const char* const names[] = {"ResourceName", "IdQuery", "Reset", "OptionString"};
  const char* const types[] = {"String", "Boolean", "Boolean", "String"};
  // Exactly four parameters, in declaration order: the two texts typed String and the two flags
  // typed Boolean.
  EXPECT_EQ(doc.Number("count(" + init + "/Parameter)"), 4);
  for (int i = 0; i < 4; ++i) {
    const std::string parameter = init + "/Parameter[" + std::to_string(i + 1) + "]";
    EXPECT_EQ(doc.Eval(parameter + "/@Name"), names[i]);
    EXPECT_EQ(doc.Eval(parameter + "/@Direction"), "In");
    EXPECT_EQ(doc.Eval(parameter + "/@DataType"), types[i]);
  }
  EXPECT_EQ(doc.Eval(init + "/Parameter[1]/@Value"), "TCPIP::127.0.0.1::5025::SOCKET");
  EXPECT_EQ(doc.Eval(init + "/Parameter[4]/@Value"), "Simulate=true, DriverSetup=Trace=true, TraceName=init");
  EXPECT_EQ(doc.Eval(init + "/Method/@Name"), "Reset");
  EXPECT_EQ(doc.Eval(init + "/Method/@Interface"), "IIviDriverUtility");
  // The record begins with the call's entry, before the nested call.
  EXPECT_LE(doc.Number(init + "/@Timestamp"), doc.Number(init + "/Method/@Timestamp"));
  EXPECT_EQ(doc.Eval("/TraceRecords/Method[2]/@Name"), "Close");
}

// Close does not clear the trace settings. The second options text gives only a new TraceName, yet
// tracing goes on into a second file. The first file holds Initialize and Close. Its bytes end
// with a tab-indented closing Method tag and then the root's closing tag, each line ended by CR
// LF.
TEST_F(TraceDriverTest, CloseThenInitializeWritesASecondCompleteFile) {
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=Trace=true, TraceName=first"), S_OK);
  ASSERT_EQ(load()->Close(), S_OK);
  // The trace settings stay: only the name changes.
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=TraceName=second"), S_OK);
  ASSERT_EQ(load()->put_LevelB(1.0), S_OK);
  ASSERT_EQ(load()->Close(), S_OK);
  EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"first.xml", "second.xml"}));
  const XmlDocument first = TraceFile("first.xml");
  EXPECT_EQ(first.Number("count(/TraceRecords/Method)"), 2);
  EXPECT_TRUE(ReadFileBytes("first.xml").ends_with("\t</Method>\r\n</TraceRecords>\r\n"));
  const XmlDocument second = TraceFile("second.xml");
  EXPECT_EQ(second.Eval("/TraceRecords/Method[1]/@Name"), "Initialize");
  EXPECT_EQ(second.Eval("/TraceRecords/Method[2]/@Name"), "put_LevelB");
  EXPECT_EQ(second.Eval("/TraceRecords/Method[3]/@Name"), "Close");
}

// A Close while no file is open still settles its request to end the file,
// so a file started later is not ended by the first record that ends.
TEST_F(TraceDriverTest, ACloseWithoutAFileLeavesNothingToEndTheNextFile) {
  // This Initialize traces nothing, so the Close that follows finds no open file.
  ASSERT_EQ(Init(L"Simulate=true"), S_OK);
  ASSERT_EQ(load()->Close(), S_OK);
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=Trace=true, TraceName=later"), S_OK);
  ASSERT_EQ(load()->put_LevelA(1.0), S_OK);
  ASSERT_EQ(load()->put_LevelB(2.0), S_OK);
  // Had a leftover request ended the file at put_LevelA's record, put_LevelB would not be the
  // third Method under the root.
  const XmlDocument doc = TraceFile("later.xml");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method[1]/@Name"), "Initialize");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method[2]/@Name"), "put_LevelA");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method[3]/@Name"), "put_LevelB");
}

TEST_F(TraceDriverTest, WithTraceOffNoFileIsWrittenAndNoListenerCalled) {
  listeners_.Register(kRecordingListener);
  // Two ways to leave tracing off: no DriverSetup at all, or Trace=false even though a TraceName
  // is given.
  const wchar_t* const options[] = {L"Simulate=true", L"Simulate=true, DriverSetup=Trace=false, TraceName=off"};
  for (const wchar_t* text : options) {
    SCOPED_TRACE(Utf8FromWide(text));
    ASSERT_EQ(Init(text), S_OK);
    ASSERT_EQ(load()->put_LevelA(1.0), S_OK);
    ASSERT_EQ(load()->Close(), S_OK);
    EXPECT_TRUE(folder_.FileNames().empty());
    EXPECT_TRUE(listeners_.Control().recorded.empty());
    // No listener object stays alive after either run, besides none having recorded anything.
    EXPECT_EQ(listeners_.Control().objects_alive, 0);
  }
}

// Three calls give three events. The nested Reset arrives inside Initialize's record, not as a
// fourth event.
TEST_F(TraceDriverTest, AListenerReceivesEachTopLevelRecordOnceAsTheFileHasIt) {
  listeners_.Register(kRecordingListener);
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=Trace=true, TraceName=heard", 0, VARIANT_TRUE), S_OK);
  ASSERT_EQ(load()->put_LevelA(1.0), S_OK);
  ASSERT_EQ(load()->Close(), S_OK);
  const std::vector<TraceEventCall>& recorded = listeners_.Control().recorded;
  ASSERT_EQ(recorded.size(), 3u);  // Initialize (with its Reset), put_LevelA, Close
  const std::string file = ReadFileBytes("heard.xml");
  const char* const names[] = {"Initialize", "put_LevelA", "Close"};
  for (size_t i = 0; i < recorded.size(); ++i) {
    const std::string text = Utf8FromWide(recorded[i].record);
    // The event's text appears in the file after a tab, so the listener receives the same bytes
    // the file holds at the first level under the root.
    EXPECT_NE(file.find("\t" + text), std::string::npos) << i;
    const XmlDocument record(text);
    std::string errors;
    // The record's root element is Method itself, as the /Method paths show, not a whole
    // TraceRecords file.
    EXPECT_TRUE(record.MatchesTraceSchema(&errors, true)) << errors;
    EXPECT_EQ(record.Eval("/Method/@Name"), names[i]);
    EXPECT_EQ(recorded[i].identifier, L"Quobel");
  }
  EXPECT_EQ(XmlDocument(Utf8FromWide(recorded[0].record)).Eval("/Method/Method/@Name"), "Reset");
}

TEST_F(TraceDriverTest, HostileInstrumentAndOptionTextLeavesAWellFormedFile) {
  ComPtr<InstrumentQuobel> object = NewQuobel<InstrumentQuobel>();
  // The text mixes XML markup characters, a quote, a control character, a tab, a CDATA end, a
  // Latin-1 letter and one character above U+00FF.
  const std::wstring hostile = L"<&\"\x01\t]]>\xE9\x263A";
  // The identity arrives as bytes, which hold no character past U+00FF.
  const std::wstring hostile_bytes = hostile.substr(0, hostile.size() - 1);
  // The manufacturer is the first comma-separated field of the identity reply, so it comes back as
  // exactly the hostile bytes.
  object->instrument.text_replies[L"*IDN?"] = hostile_bytes + L",QuobelP,1,1.0";
  const std::wstring options = L"DriverSetup=Trace=true, TraceName=hostile, Note=" + hostile;
  CBstr resource(L"TCPIP::127.0.0.1::5025::SOCKET"), text(options);
  IQuobel* load = object.Get();
  // There is no Simulate option here: the scripted instrument answers from text_replies, so the
  // identity passes through the reply path.
  ASSERT_EQ(load->Initialize(resource.Get(), 0, 0, text.Get()), S_OK);
  CBstr manufacturer;
  ComPtr<IIviDriverIdentity> identity;
  ASSERT_EQ(load->get_Identity(identity.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(identity->get_InstrumentManufacturer(&manufacturer), S_OK);
  ASSERT_EQ(load->Close(), S_OK);
  const XmlDocument doc = TraceFile("hostile.xml");
  // The control character becomes "?"; everything else comes back as it was.
  const std::string expected = Utf8FromWide(L"<&\"?\t]]>\xE9\x263A");
  // The manufacturer lacks the final character, which the byte identity never carried.
  EXPECT_EQ(doc.Eval("//Method[@Name='get_InstrumentManufacturer']/Parameter/@Value"),
            Utf8FromWide(L"<&\"?\t]]>\xE9"));
  EXPECT_EQ(doc.Eval("//Method[@Name='Initialize']/Parameter[@Name='OptionString']/@Value"),
            Utf8FromWide(L"DriverSetup=Trace=true, TraceName=hostile, Note=") + expected);
}

// A call that failed on a reply quotes it with its control characters shown
// escaped, in the COM error information and in the call's record alike: a NUL
// cuts the message attribute nowhere, and an ESC reaches no one's terminal.
TEST_F(TraceDriverTest, AReplyWithControlCharactersIsQuotedEscapedInTheErrorAndTheRecord) {
  ComPtr<InstrumentQuobel> object = NewQuobel<InstrumentQuobel>();
  object->instrument.text_replies[L"*IDN?"] = L"Vandrel,QuobelP,1,1.0";
  CBstr resource(L"TCPIP::127.0.0.1::5025::SOCKET"), options(L"DriverSetup=Trace=true, TraceName=controls");
  IQuobel* load = object.Get();
  ASSERT_EQ(load->Initialize(resource.Get(), 0, 0, options.Get()), S_OK);
  std::vector<std::string> messages;
  // For each row, MODE? answers with the row's reply, widened byte by byte. QueryMode must fail,
  // and the thread's COM error description must equal the message that quotes the row's escaped
  // form.
  for (const ControlCharacterReply& row : kControlCharacterReplies) {
    SCOPED_TRACE(row.line);
    object->instrument.text_replies[L"MODE?"] = std::wstring(row.reply.begin(), row.reply.end());
    const std::string message = "Quobel: Unexpected response from the instrument.\r\nUnexpected value '" +
                                std::string(row.quoted) + "' for enum 'QuobelModeEnum'.";
    QuobelModeEnum mode = QuobelModeConstantCurrent;
    EXPECT_TRUE(FAILED(load->QueryMode(&mode)));
    EXPECT_EQ(TakeThreadError().description, std::wstring(message.begin(), message.end()));
    messages.push_back(message);
  }
  ASSERT_EQ(load->Close(), S_OK);
  const XmlDocument doc = TraceFile("controls.xml");
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(kControlCharacterReplies[i].line);
    // The i-th QueryMode record is matched by its position against the i-th message, so each
    // record must carry the text of its own reply.
    EXPECT_EQ(doc.Eval("(//Method[@Name='QueryMode'])[" + std::to_string(i + 1) + "]/HRESULT/@Message"), messages[i]);
  }
}

TEST_F(TraceDriverTest, AnInitializeThatFailsAfterTracingStartedEndsTheFile) {
  // Model=Other with IdQuery on fails after tracing has started, so the file must already be
  // closed when Initialize returns.
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=Model=Other, Trace=true, TraceName=failed", VARIANT_TRUE),
            kIdQueryFailed);
  const std::string text = ReadFileBytes("failed.xml");
  EXPECT_TRUE(text.ends_with("</TraceRecords>\r\n"));
  const XmlDocument doc = TraceFile("failed.xml");
  EXPECT_EQ(doc.Number("count(/TraceRecords/Method)"), 1);
  EXPECT_EQ(doc.Eval("/TraceRecords/Method/HRESULT/@Value"), "0x8004705E");
  EXPECT_NE(doc.Eval("/TraceRecords/Method/HRESULT/@Message"), "");
  // Nothing is left open: the next Initialize starts a new file.
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=Model=QuobelP, TraceName=again"), S_OK);
  ASSERT_EQ(load()->Close(), S_OK);
  // again.xml holds Initialize and Close, 2 records, although this options text does not repeat
  // Trace=true.
  EXPECT_EQ(TraceFile("again.xml").Number("count(/TraceRecords/Method)"), 2);
}

TEST_F(TraceDriverTest, TheFinalReleaseWithoutCloseEndsTheFile) {
  ASSERT_EQ(Init(L"Simulate=true, DriverSetup=Trace=true, TraceName=released"), S_OK);
  ASSERT_EQ(load()->put_LevelA(3.0), S_OK);
  // This drops the fixture's only reference, so the final release must write the closing tags. The
  // file then holds Initialize and put_LevelA.
  object_.Reset();
  EXPECT_TRUE(ReadFileBytes("released.xml").ends_with("\t</Method>\r\n</TraceRecords>\r\n"));
  EXPECT_EQ(TraceFile("released.xml").Number("count(/TraceRecords/Method)"), 2);
}

}  // namespace
