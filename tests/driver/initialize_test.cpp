/*
 * Drives Initialize, Close and final release of the driver over a recording session instead of a
 * real connection. InstrumentSession records written commands and answers every read with a set
 * identity reply. Per-call counts and injected failures come from CRecordingSession through its
 * calls and results members. SessionQuobel hands the driver either its own session or an external
 * one that outlives it, and counts nested resets, optionally turning them into an I/O error. The
 * tests cover option parsing, refusals before the session opens, identity parsing and its bound,
 * and closing the session exactly once after it has been opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fake_io_session_support.h"
#include "quobel_test_support.h"
#include "thread_error_support.h"

namespace {

// Result codes the driver is expected to return; the tests only compare against them.
constexpr HRESULT kInvalidValue = MakeHResult(0x80047010);
constexpr HRESULT kUnknownOptionValue = MakeHResult(0x8004704C);
constexpr HRESULT kNotConnected = MakeHResult(0x8004701D);
constexpr HRESULT kIdQueryFailed = MakeHResult(0x8004705E);
constexpr HRESULT kResetFailed = MakeHResult(0x8004705F);
constexpr HRESULT kAlreadyInitialized = MakeHResult(0x80047061);

// A session that records the commands written and answers "*IDN?".
class InstrumentSession : public CRecordingSession {
 public:
  std::vector<std::wstring> written;
  std::wstring idn_reply = L"Vandrel,QuobelP,123,1.0";
  // Records the text, then lets the base record the call and return its configured result.
  HRESULT WriteStringNoPoll(const std::wstring& text, bool flush, LONG timeout) override {
    written.push_back(text);
    return CRecordingSession::WriteStringNoPoll(text, flush, timeout);
  }
  HRESULT ReadBytesNoPoll(BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end, LONG timeout) override {
    const HRESULT hr = CRecordingSession::ReadBytesNoPoll(buffer, count, ret_count, flush_to_end, timeout);
    // When the base read succeeds the buffer is refilled from idn_reply, so every successful read
    // answers with the identity, whatever command came before it.
    if (SUCCEEDED(hr)) *ret_count = CopyReplyBytes(idn_reply, buffer, count);
    return hr;
  }
  HRESULT QueryNumberNoPoll(const std::wstring& command, LONG* value, bool flush_to_end, LONG timeout) override {
    written.push_back(command);
    return CRecordingSession::QueryNumberNoPoll(command, value, flush_to_end, timeout);
  }
  // Counts how many times a named session call was recorded, for example "Initialize" or "Close".
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// The driver over the recording session, counting nested resets.
class SessionQuobel : public Quobel {
 public:
  InstrumentSession session;
  InstrumentSession* external = nullptr;  // a session that outlives the object
  int resets = 0;
  HRESULT reset_result = S_OK;
  // With external set, the driver talks to a session the test owns, which can still be inspected
  // after the object is released.
  IIoSession* GetIoSession() override { return external ? external : &session; }
  HRESULT ResetImpl() override {
    ++resets;
    // A reset made during Initialize must run as a nested call under the IIviDriverUtility
    // context.
    EXPECT_EQ(GetCallContext().InterfaceId(), IIviDriverUtility::kIid);
    const HRESULT hr = Quobel::ResetImpl();
    // The base reset always runs first. When reset_result is a failure, an I/O error is reported
    // and returned, which Initialize turns into its reset-failed result.
    return FAILED(reset_result) ? GetErrorReporter()->ReportIoError(L"reset") : hr;
  }
};

class InitializeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionQuobel* raw = nullptr;
    // Each test gets a new object, and Attach takes over its reference without adding one.
    ASSERT_EQ(Quobel::CreateInstanceOf(&raw), S_OK);
    q_.Attach(raw);
  }
  HRESULT Init(const wchar_t* resource, bool id_query, bool reset, const wchar_t* options) {
    // A null resource is passed as a null BSTR rather than an empty one, so the null-name check
    // can be reached.
    CBstr r(resource ? resource : L""), o(options);
    return driver()->Initialize(resource ? r.Get() : nullptr, ToVariantBool(id_query), ToVariantBool(reset), o.Get());
  }
  IIviDriver* driver() { return static_cast<IQuobel*>(q_.Get()); }
  IIviDriverIdentity* identity() { return q_.Get(); }
  std::wstring Text(HRESULT (IIviDriverIdentity::*get)(BSTR*)) {
    CBstr value;
    EXPECT_EQ((identity()->*get)(&value), S_OK);
    return value.Str();
  }
  bool Initialized() {
    VARIANT_BOOL v = 0;
    // The call's result is ignored, and v stays 0, read as false, if it fails.
    driver()->get_Initialized(&v);
    return v == VARIANT_TRUE;
  }
  ComPtr<SessionQuobel> q_;
};

}  // namespace

TEST_F(InitializeTest, SimulationOpensNoSessionAndIdentifiesAsTheDriver) {
  ASSERT_EQ(Init(L"anything", true, false, L"Simulate=true"), S_OK);
  EXPECT_TRUE(Initialized());
  // In simulation no session call is made, not even on Close, and the identity comes from the
  // driver's simulated defaults.
  EXPECT_TRUE(q_->session.calls.empty());
  EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentModel), L"QuobelP");
  EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentManufacturer), L"Vandrel");
  EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentFirmwareRevision), L"Sim1.0.0.0");
  CBstr resource;
  EXPECT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->get_IoResourceDescriptor(&resource), S_OK);
  EXPECT_EQ(resource.View(), L"anything");
  EXPECT_EQ(driver()->Close(), S_OK);
  EXPECT_FALSE(Initialized());
  EXPECT_TRUE(q_->session.calls.empty());
}

TEST_F(InitializeTest, EachOptionReachesItsFlag) {
  struct Row {
    const wchar_t* options;
    HRESULT (IIviDriverOperation::*get)(VARIANT_BOOL*);
    VARIANT_BOOL want;
  };
  // Cache is true when the option is absent. 0, 1 and VI_TRUE are accepted as values, and option
  // names and values match regardless of case.
  const Row rows[] = {
      {L"Simulate=true, Cache=false", &IIviDriverOperation::get_Cache, VARIANT_FALSE},
      {L"Simulate=true", &IIviDriverOperation::get_Cache, VARIANT_TRUE},
      {L"Simulate=true, RangeCheck=0", &IIviDriverOperation::get_RangeCheck, VARIANT_FALSE},
      {L"Simulate=true, QueryInstrStatus=VI_TRUE", &IIviDriverOperation::get_QueryInstrumentStatus, VARIANT_TRUE},
      {L"Simulate=true, RecordCoercions=1", &IIviDriverOperation::get_RecordCoercions, VARIANT_TRUE},
      {L"simulate=TRUE", &IIviDriverOperation::get_Simulate, VARIANT_TRUE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(r.options)));
    // Each row initialises and closes again, so flags from one row never reach the next.
    ASSERT_EQ(Init(L"x", false, false, r.options), S_OK);
    // 7 is neither VARIANT_BOOL value, so the getter must overwrite it.
    VARIANT_BOOL v = 7;
    EXPECT_EQ((static_cast<IIviDriverOperation*>(q_.Get())->*r.get)(&v), S_OK);
    EXPECT_EQ(v, r.want);
    EXPECT_EQ(driver()->Close(), S_OK);
  }
}

TEST_F(InitializeTest, RefusalsBeforeTheSessionOpens) {
  // A null resource name is reported as value 0. InterchangeCheck=true is refused with an
  // explanation on its own line under the IIviDriver interface, and an unknown value is quoted in
  // the text. None of these refusals touches the session.
  EXPECT_EQ(Init(nullptr, false, false, L"Simulate=true"), kInvalidValue);
  EXPECT_EQ(TakeThreadError().description, L"Quobel: Invalid value (0) for method Initialize, parameter ResourceName.");

  EXPECT_EQ(Init(L"x", false, false, L"Simulate=true, InterchangeCheck=true"), kUnknownOptionValue);
  const ThreadError e = TakeThreadError();
  EXPECT_EQ(e.description,
            L"Quobel: The True value in the option string is unknown.\r\nInterchange checking is not supported by the "
            L"driver.");
  EXPECT_EQ(e.iid, IIviDriver::kIid);
  EXPECT_FALSE(Initialized());

  EXPECT_EQ(Init(L"x", false, false, L"Simulate=maybe"), kUnknownOptionValue);
  EXPECT_EQ(TakeThreadError().description, L"Quobel: The maybe value in the option string is unknown.");
  EXPECT_TRUE(q_->session.calls.empty());
}

TEST_F(InitializeTest, SecondInitializeIsRefusedAndNullNameComesFirst) {
  ASSERT_EQ(Init(L"x", false, false, L"Simulate=true"), S_OK);
  // A second Initialize fails and leaves the first in place. A null resource name is checked
  // before the already-initialised state and is reported first.
  EXPECT_EQ(Init(L"x", false, false, L"Simulate=true"), kAlreadyInitialized);
  EXPECT_EQ(TakeThreadError().description, L"Quobel: The driver is already initialized.");
  EXPECT_TRUE(Initialized());
  EXPECT_EQ(Init(nullptr, false, false, L""), kInvalidValue);
}

TEST_F(InitializeTest, CloseBeforeInitializeAndAfterAFailedOneIsMessage12) {
  // Close reports not connected both before any Initialize and after one that failed.
  EXPECT_EQ(driver()->Close(), kNotConnected);
  // With id query on, a model set through DriverSetup that is not recognised fails the query and
  // is named on the detail line.
  EXPECT_EQ(Init(L"x", true, false, L"Simulate=true, DriverSetup=Model=Other"), kIdQueryFailed);
  EXPECT_EQ(TakeThreadError().description, L"Quobel: Instrument ID query failed.\r\nUnrecognized model: Other.");
  EXPECT_FALSE(Initialized());
  EXPECT_EQ(driver()->Close(), kNotConnected);
}

TEST_F(InitializeTest, ModelAndDriverSetupNeverCarryOver) {
  // A DriverSetup model lasts only for its session. After Close, a new Initialize goes back to the
  // default model and an empty DriverSetup.
  ASSERT_EQ(Init(L"x", false, false, L"Simulate=true, DriverSetup=Model=Other"), S_OK);
  EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentModel), L"Other");
  ASSERT_EQ(driver()->Close(), S_OK);
  ASSERT_EQ(Init(L"x", true, false, L"Simulate=true"), S_OK);
  EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentModel), L"QuobelP");
  CBstr setup;
  EXPECT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->get_DriverSetup(&setup), S_OK);
  EXPECT_EQ(setup.View(), L"");
}

TEST_F(InitializeTest, ResetRunsAsANestedCall) {
  // A requested reset runs once per Initialize. A failing reset fails Initialize and leaves the
  // object uninitialised.
  ASSERT_EQ(Init(L"x", false, true, L"Simulate=true"), S_OK);
  EXPECT_EQ(q_->resets, 1);
  ASSERT_EQ(driver()->Close(), S_OK);
  q_->reset_result = E_FAIL;
  EXPECT_EQ(Init(L"x", false, true, L"Simulate=true"), kResetFailed);
  const ThreadError e = TakeThreadError();
  EXPECT_EQ(e.description, L"Quobel: Instrument reset failed.");
  EXPECT_EQ(e.iid, IIviDriver::kIid);
  EXPECT_FALSE(Initialized());
}

TEST_F(InitializeTest, RealSessionIsOpenedIdentifiedAndSetUp) {
  q_->session.idn_reply = L"Vandrel, QuobelP ,123, 1.0";
  // Over a real session Initialize writes "*CLS", then "*IDN?", then the reset with its completion
  // query, in that order. It also sets the read terminator and a 4000 timeout. The reply's fields
  // are trimmed of surrounding spaces.
  ASSERT_EQ(Init(L"TCPIP::10.0.0.5::5025::SOCKET", true, true, L"QueryInstrStatus=true"), S_OK);
  EXPECT_EQ(q_->session.written, (std::vector<std::wstring>{L"*CLS", L"*IDN?", L"*RST;*OPC?"}));
  EXPECT_EQ(q_->session.read_terminator, L"\r\n");
  EXPECT_EQ(q_->session.timeout, 4000);
  EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentManufacturer), L"Vandrel");
  EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentModel), L"QuobelP");
  EXPECT_EQ(q_->GetSerialNumber(), L"123");
  EXPECT_EQ(Text(&IIviDriverIdentity::get_InstrumentFirmwareRevision), L"1.0");
  // The session is opened once by Initialize and closed once by Close.
  EXPECT_EQ(q_->session.Count("Initialize"), 1);
  EXPECT_EQ(driver()->Close(), S_OK);
  EXPECT_EQ(q_->session.Count("Close"), 1);
}

TEST_F(InitializeTest, IdentificationKeepsEmptyFieldsInPlace) {
  struct Row {
    const wchar_t* reply;
    std::vector<std::wstring> fields;
  };
  // The reply is split on commas into manufacturer, model, serial and firmware. A missing field is
  // empty, fields past the fourth are dropped, and the whole reply is kept as given.
  const Row rows[] = {
      {L"A,B,,1.0", {L"A", L"B", L"", L"1.0"}},
      {L"Vandrel,QuobelP", {L"Vandrel", L"QuobelP", L"", L""}},
      {L",QuobelP,1,2,extra", {L"", L"QuobelP", L"1", L"2"}},
      {L"", {L"", L"", L"", L""}},
  };
  for (const Row& r : rows) {
    q_->StoreIdentification(r.reply);
    EXPECT_EQ(q_->GetInstrumentManufacturer(), r.fields[0]);
    EXPECT_EQ(q_->GetSerialNumber(), r.fields[2]);
    EXPECT_EQ(q_->GetFirmwareRevision(), r.fields[3]);
    EXPECT_EQ(q_->GetIdentificationReply(), r.reply);
  }
}

// The identity is read into room for its bound and one byte more: a longer
// reply is refused with a text that names the bound and nothing of it is kept.
TEST_F(InitializeTest, AnIdentityPastItsBoundIsRefusedAndNothingOfItIsKept) {
  constexpr size_t kBound = CDriver::kMaxIdentityBytes;
  struct Row {
    int line;
    size_t length;
    HRESULT hr;
  };
  // The rows are a short reply, one exactly at the bound, one a byte past it, and one of 4u << 20
  // characters.
  const Row rows[] = {
      {__LINE__, 24, S_OK},
      {__LINE__, kBound, S_OK},
      {__LINE__, kBound + 1, kIdQueryFailed},
      {__LINE__, 4u << 20, kIdQueryFailed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    // Gives each row a new object and session, so the call counts start at zero.
    SetUp();
    const std::wstring fields = L"Vandrel,QuobelP,1,";
    // Pads the fields with '9' so the reply is exactly r.length characters long.
    q_->session.idn_reply = fields + std::wstring(r.length - fields.size(), L'9');
    const HRESULT hr = Init(L"x", false, false, L"");
    EXPECT_EQ(hr, r.hr);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(q_->GetIdentificationReply(), q_->session.idn_reply);
      continue;
    }
    EXPECT_EQ(ThreadErrorDescription(), L"Quobel: Instrument ID query failed.\r\n"
                                        L"The instrument's identity reply is longer than 65536 bytes.");
    // On refusal no part of the reply is stored, and the session that was opened is closed once.
    EXPECT_EQ(q_->GetIdentificationReply(), L"");
    EXPECT_EQ(q_->session.Count("Close"), 1);
  }
}

// A NUL in the identity shows in the error text as "\0" and ends it nowhere.
TEST_F(InitializeTest, AnUnknownModelWithANulIsQuotedWithTheNulShown) {
  // The explicit length 22 keeps the embedded NUL and the characters after it inside the string.
  q_->session.idn_reply = std::wstring(L"Vandrel,Quo\0belP,1,1.0", 22);
  EXPECT_EQ(Init(L"x", true, false, L""), kIdQueryFailed);
  EXPECT_EQ(ThreadErrorDescription(), L"Quobel: Instrument ID query failed.\r\nUnrecognized model: Quo\\0belP.");
}

TEST_F(InitializeTest, EveryFailureAfterTheSessionOpenedClosesIt) {
  struct Row {
    const char* failing;
    bool id_query;
    const wchar_t* idn;
  };
  const Row rows[] = {
      {"WriteStringNoPoll", false, L"Vandrel,QuobelP,1,1"},  // "*CLS"
      {"ReadBytesNoPoll", false, L"Vandrel,QuobelP,1,1"},    // "*IDN?"
      {"", true, L"Vandrel,Other,1,1"},                      // model check
      {"SetTimeout", false, L"Vandrel,QuobelP,1,1"},         // I/O defaults
      {"QueryNumberNoPoll", false, L"Vandrel,QuobelP,1,1"},  // reset
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.failing);
    q_->session.calls.clear();
    q_->session.results.clear();
    // An empty name makes no call fail; that row fails instead on the model check because id query
    // is on for it.
    if (*r.failing) q_->session.results[r.failing] = E_FAIL;
    q_->session.idn_reply = r.idn;
    // Reset and QueryInstrStatus are both on, so every stage the rows target runs before
    // Initialize could succeed.
    EXPECT_TRUE(FAILED(Init(L"x", r.id_query, true, L"QueryInstrStatus=true")));
    EXPECT_FALSE(Initialized());
    // Whichever stage fails, the session was opened once and closed once.
    EXPECT_EQ(q_->session.Count("Initialize"), 1);
    EXPECT_EQ(q_->session.Count("Close"), 1);
  }
}

TEST_F(InitializeTest, FailedSessionOpenReturnsAtOnce) {
  // When opening the session fails, its result is returned unchanged and Close is never called on
  // it.
  q_->session.results["Initialize"] = MakeHResult(0x80044214);
  EXPECT_EQ(Init(L"x", false, false, L""), MakeHResult(0x80044214));
  EXPECT_FALSE(Initialized());
  EXPECT_EQ(q_->session.Count("Close"), 0);
}

TEST_F(InitializeTest, InitializeAgainAfterClose) {
  ASSERT_EQ(Init(L"x", false, false, L"Simulate=true"), S_OK);
  ASSERT_EQ(driver()->Close(), S_OK);
  ASSERT_EQ(Init(L"y", false, false, L""), S_OK);
  EXPECT_TRUE(Initialized());
  // Only the second, non-simulated run opens a session, so Initialize is counted once.
  EXPECT_EQ(q_->session.Count("Initialize"), 1);
}

namespace {

// A new object initialised over a session that outlives it; the caller holds
// its one reference.
SessionQuobel* InitializedOver(InstrumentSession& session) {
  SessionQuobel* raw = nullptr;
  EXPECT_EQ(Quobel::CreateInstanceOf(&raw), S_OK);
  // External is set before Initialize, so the driver opens the session owned by the caller.
  raw->external = &session;
  CBstr resource(L"x"), options(L"");
  EXPECT_EQ(static_cast<IQuobel*>(raw)->Initialize(resource.Get(), 0, 0, options.Get()), S_OK);
  return raw;
}

}  // namespace

TEST(ReleaseWithoutClose, LetsGoOfTheConnection) {
  InstrumentSession session;
  SessionQuobel* raw = InitializedOver(session);
  EXPECT_EQ(session.Count("Close"), 0);
  // Final release of an initialised object closes its session without Close being called first.
  raw->Release();
  EXPECT_EQ(session.Count("Close"), 1);
}

TEST(SessionEnd, ClosesTheSessionOpenedAlsoWhenSimulationWasSwitchedOnLater) {
  struct Row {
    const char* name;
    std::function<void(SessionQuobel*)> end;
  };
  const Row rows[] = {
      {"Close", [](SessionQuobel* q) { EXPECT_EQ(static_cast<IQuobel*>(q)->Close(), S_OK); q->Release(); }},
      {"final release", [](SessionQuobel* q) { q->Release(); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    InstrumentSession session;
    SessionQuobel* raw = InitializedOver(session);
    // Simulation is switched on after a real session was opened. Both Close and final release must
    // still close that session exactly once.
    ASSERT_EQ(static_cast<IIviDriverOperation*>(raw)->put_Simulate(VARIANT_TRUE), S_OK);
    r.end(raw);
    EXPECT_EQ(session.Count("Close"), 1);
  }
}

namespace {

// A session whose Close reports through the reporter it was opened with.
class ReportingCloseSession : public InstrumentSession {
 public:
  IErrorReporter* reporter = nullptr;
  HRESULT Initialize(const std::wstring& resource, IInstrErrorPoller* poller, IErrorReporter* reporter_in,
                     IEnumFormatter* enum_formatter) override {
    reporter = reporter_in;
    return InstrumentSession::Initialize(resource, poller, reporter_in, enum_formatter);
  }
  HRESULT Close() override {
    // The base close is recorded first, then an I/O error is reported through the reporter
    // captured at Initialize.
    InstrumentSession::Close();
    return reporter->ReportIoError(L"the connection dropped");
  }
};

}  // namespace

TEST(SessionEnd, AReportMadeByTheFinalReleaseDoesNotThrow) {
  ReportingCloseSession session;
  SessionQuobel* raw = InitializedOver(session);
  // A report raised during the final release must not escape as an exception, and its text stays
  // on the thread.
  EXPECT_NO_THROW(raw->Release());
  EXPECT_EQ(session.Count("Close"), 1);
  EXPECT_EQ(TakeThreadError().description, L"Quobel: I/O error: .\r\nthe connection dropped");
}
