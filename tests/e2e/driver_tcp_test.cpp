// The COM class over the real session and the VISA-COM component, against the
// simulated load on loopback TCP: the bytes on the wire, the typed replies,
// and no connection left behind by any path.
#include <functional>

#include "contracts/keep_timeout.h"
#include "iosession/io_session.h"
#include "sim_driver_support.h"

namespace {

using DriverTcpTest = SimDriverTest;

// Each row creates a new object against the same running load. QueryInstrStatus=true adds *CLS
// first and an *ESR? poll after *CLS, after the identity query and after the reset.
TEST_F(DriverTcpTest, InitializeWithIdQueryAndResetThenCloseSendExactBytes) {
  struct Row {
    const wchar_t* options;
    const char* wire;
  };
  const Row rows[] = {
      {L"", "*IDN?\n*RST;*OPC?\n"},
      {L"QueryInstrStatus=true", "*CLS\n*ESR?\n*IDN?\n*ESR?\n*RST;*OPC?\n*ESR?\n"},
  };
  StartSim();
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(r.options)));
    NewDriver();
    ASSERT_EQ(Init(TcpResource(), true, true, r.options), S_OK) << testing::PrintToString(TakeThreadError().description);
    EXPECT_EQ(Received(), r.wire);
    IIviDriverIdentity* identity = load_.Get();
    CBstr text;
    ASSERT_EQ(identity->get_InstrumentManufacturer(&text), S_OK);
    // The identity reply is split at its commas: the manufacturer and model come from the first
    // two fields, and the firmware revision from the fourth.
    EXPECT_EQ(text.View(), L"Vandrel");
    ASSERT_EQ(identity->get_InstrumentModel(&text), S_OK);
    EXPECT_EQ(text.View(), L"QuobelP");
    ASSERT_EQ(identity->get_InstrumentFirmwareRevision(&text), S_OK);
    EXPECT_EQ(text.View(), L"1.0");
    EXPECT_EQ(load()->Close(), S_OK);
    // Close sends nothing, and the load is free before the next row connects.
    EXPECT_EQ(Received(), "");
    EXPECT_TRUE(LoadIsFree());
  }
}

// The rows run in order on one connection, so later rows read what earlier ones set. QueryMode
// expects the conductance mode just configured, and the measurements depend on level B and the
// current limit set above.
TEST_F(DriverTcpTest, EveryModelMethodAndPropertySendsItsCommandAndReadsItsReply) {
  Connect();
  struct Row {
    int line;
    std::function<void(IQuobel*)> call;  // calls and checks the typed reply
    const char* wire;
  };
  const auto ok = [](HRESULT hr) { EXPECT_EQ(hr, S_OK) << testing::PrintToString(TakeThreadError().description); };
  const Row rows[] = {
      {__LINE__, [&](IQuobel* l) { ok(l->ConfigureMode(QuobelModeConstantConductance)); }, "MODE G\n"},
      {__LINE__,
       [&](IQuobel* l) {
         QuobelModeEnum mode{};
         ok(l->QueryMode(&mode));
         EXPECT_EQ(mode, QuobelModeConstantConductance);
       },
       "MODE?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_OperatingMode(QuobelModeConstantCurrent)); }, "MODE C\n"},
      {__LINE__,
       [&](IQuobel* l) {
         QuobelModeEnum mode{};
         ok(l->get_OperatingMode(&mode));
         EXPECT_EQ(mode, QuobelModeConstantCurrent);
       },
       "MODE?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->ConfigureSlewRate(0.5)); }, "SLEW 0.5\n"},
      {__LINE__,
       [&](IQuobel* l) {
         double slew = 0;
         ok(l->QuerySlewRate(&slew));
         EXPECT_EQ(slew, 0.5);
       },
       "SLEW?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->ConfigureRange(QuobelRangeLow)); }, "MODE?\nRANGE 1\n"},
      {__LINE__,
       [&](IQuobel* l) {
         QuobelRangeEnum range{};
         ok(l->QueryRange(&range));
         EXPECT_EQ(range, QuobelRangeLow);
       },
       "RANGE?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_InputEnabled(VARIANT_TRUE)); }, "INP 1\n"},
      {__LINE__,
       [&](IQuobel* l) {
         VARIANT_BOOL on = 0;
         ok(l->get_InputEnabled(&on));
         EXPECT_EQ(on, VARIANT_TRUE);
       },
       "INP?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_SlowStartEnabled(VARIANT_FALSE)); }, "SLOW 0\n"},
      {__LINE__,
       [&](IQuobel* l) {
         VARIANT_BOOL on = -1;
         ok(l->get_SlowStartEnabled(&on));
         EXPECT_EQ(on, VARIANT_FALSE);
       },
       "SLOW?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_Enable600WMode(VARIANT_TRUE)); }, "600W 1\n"},
      {__LINE__,
       [&](IQuobel* l) {
         VARIANT_BOOL on = 0;
         ok(l->get_Enable600WMode(&on));
         EXPECT_EQ(on, VARIANT_TRUE);
       },
       "600W?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_VoltageLimit(12.5)); }, "VLIM 12.5\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_CurrentLimit(0.1 + 0.2)); }, "ILIM 0.3\n"},
      {__LINE__,
       [&](IQuobel* l) {
         double amps = 0;
         ok(l->get_CurrentLimit(&amps));
         EXPECT_EQ(amps, 0.3);
       },
       "ILIM?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_Dropout_Voltage(80)); }, "DROP 80\n"},
      {__LINE__,
       [&](IQuobel* l) {
         double volts = 0;
         ok(l->get_Dropout_Voltage(&volts));
         EXPECT_EQ(volts, 80);
       },
       "DROP?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_TransientFrequency(1e-2)); }, "FREQ 0.01\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_TransientDutyCycle(33.333333333333336)); }, "DUTY 33.3333333333333\n"},
      {__LINE__,
       [&](IQuobel* l) {
         double duty = 0;
         ok(l->get_TransientDutyCycle(&duty));
         EXPECT_EQ(duty, 33.3333333333333);
       },
       "DUTY?\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_ActiveLevelSelect(QuobelActiveLevelSelectLevelB)); }, "LVLSEL B\n"},
      {__LINE__,
       [&](IQuobel* l) {
         QuobelActiveLevelSelectEnum select{};
         ok(l->get_ActiveLevelSelect(&select));
         EXPECT_EQ(select, QuobelActiveLevelSelectLevelB);
       },
       "LVLSEL?\n"},
      // With the cache off the level rules ask for the mode twice, then the 600 W flag.
      {__LINE__, [&](IQuobel* l) { ok(l->put_LevelA(2.5)); }, "MODE?\nMODE?\n600W?\nA 2.5\n"},
      {__LINE__, [&](IQuobel* l) { ok(l->put_LevelB(0.25)); }, "MODE?\nMODE?\n600W?\nB 0.25\n"},
      {__LINE__,
       [&](IQuobel* l) {
         double level = 0;
         ok(l->get_LevelB(&level));
         EXPECT_EQ(level, 0.25);
       },
       "B?\n"},
      // Level B (0.25 A, below the 0.3 A limit) is drawn from 10 V behind 0.1 ohm.
      {__LINE__,
       [&](IQuobel* l) {
         double amps = 0;
         ok(l->MeasureCurrent(&amps));
         EXPECT_DOUBLE_EQ(amps, 0.25);
       },
       "I?\n"},
      {__LINE__,
       [&](IQuobel* l) {
         double volts = 0;
         ok(l->MeasureVoltage(&volts));
         // 9.975 V is 10 V less 0.25 A × 0.1 ohm.
         EXPECT_DOUBLE_EQ(volts, 9.975);
       },
       "V?\n"},
      {__LINE__,
       [&](IQuobel* l) {
         SHORT state = -1;
         ok(l->QueryInputStateRegister(&state));
         // Only that a non-negative value comes back is checked, not which state bits are set.
         EXPECT_GE(state, 0);
       },
       "ISR?\n"},
      {__LINE__,
       [&](IQuobel* l) {
         SHORT trip = -1;
         ok(l->QueryInputTripRegister(&trip));
         EXPECT_EQ(trip, 0);
       },
       "ITR?\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    r.call(load());
    // Each row compares only the bytes its own call sent.
    EXPECT_EQ(Received(), r.wire);
  }
}

TEST_F(DriverTcpTest, UtilityOperationsOverTheWire) {
  Connect();
  // The load's error register is set to 5 directly, and the following Received drops those bytes,
  // so only the three utility commands are checked.
  ASSERT_EQ(session().WriteString(std::wstring(L"SIM:REG EER 5"), true, kKeepTimeout), S_OK);
  Received();
  LONG code = -1;
  CBstr message;
  EXPECT_EQ(utility()->ErrorQuery(&code, &message), S_OK);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(message.View(), L"Instrument error 5.");
  LONG result = -1;
  EXPECT_EQ(utility()->SelfTest(&result, &message), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(utility()->Reset(), S_OK);
  EXPECT_EQ(Received(), "EER?\n*TST?\n*RST;*OPC?\n");
}

TEST_F(DriverTcpTest, AnInstrumentErrorFoundByThePollIsReported) {
  Connect(L"Cache=false, QueryInstrStatus=true");
  // Because it is written without the poll, the bad command's error bit waits for
  // put_VoltageLimit's own *ESR?. The set goes out as VLIM 6, yet the call returns the
  // instrument-error HRESULT.
  ASSERT_EQ(session().WriteStringNoPoll(std::wstring(L"NOSUCH 1"), true, kKeepTimeout), S_OK);  // sets the command-error bit
  EXPECT_EQ(load()->put_VoltageLimit(6.0), MakeHResult(0x80047001));
  EXPECT_EQ(Received(), "NOSUCH 1\nVLIM 6\n*ESR?\n");
}

// After the unscannable reply, each later query must get its own reply. The voltage limit reads 10
// and the current limit reads the 7 just set, not a reply shifted by one.
TEST_F(DriverTcpTest, AfterAReplyThatDidNotScanEachQueryReadsItsOwnReply) {
  Connect();
  ASSERT_EQ(session().WriteString(std::wstring(L"SIM:FAULT GARBAGE"), true, kKeepTimeout), S_OK);
  double volts = -1;
  EXPECT_TRUE(FAILED(load()->MeasureVoltage(&volts)));
  ASSERT_EQ(session().WriteString(std::wstring(L"SIM:FAULT NONE"), true, kKeepTimeout), S_OK);
  ASSERT_EQ(load()->put_CurrentLimit(7.0), S_OK);
  double limit = -1;
  EXPECT_EQ(load()->get_VoltageLimit(&limit), S_OK);
  EXPECT_EQ(limit, 10.0);
  EXPECT_EQ(load()->get_CurrentLimit(&limit), S_OK);
  EXPECT_EQ(limit, 7.0);
  EXPECT_EQ(load()->MeasureVoltage(&volts), S_OK);
  EXPECT_EQ(volts, 10.0);
}

// A reply that runs on (blanks without a line end, far past the session's
// bound on one reply) ends the call with message 42 at that bound, whichever
// read meets it, instead of holding the call, and the object's lock, for as
// long as the load sends. The bound is lowered so that the load's run-on is
// far past it.
TEST_F(DriverTcpTest, ARunOnReplyEndsTheCallAtTheReplyLimit) {
  // 64 × 1024 is 65536, the byte count the expected description names.
  constexpr LONG kLimit = 64 * 1024;
  struct Row {
    const char* path;
    std::function<HRESULT()> call;
  };
  double volts = 0;
  double values[20] = {};
  LONG count = 0;
  const Row rows[] = {
      {"the discard after a model query's number", [&] { return load()->MeasureVoltage(&volts); }},
      {"the blanks before the next model query's number",
       [&] {
         // The first call fails, and the second call then meets the bound while skipping blanks
         // ahead of its number.
         EXPECT_EQ(load()->MeasureVoltage(&volts), kIoError);
         return load()->MeasureVoltage(&volts);
       }},
      {"a list's closing discard",
       [&] { return session().QueryList(std::wstring(L"SIM:LIST? 10"), values, 2, &count, L",", kKeepTimeout); }},
      {"the blanks after a list's last element",
       [&] { return session().QueryList(std::wstring(L"SIM:LIST? 3"), values, 20, &count, L",", kKeepTimeout); }},
      {"the discard that opens a formatted query",
       [&] {
         char first = 0;
         EXPECT_EQ(session().WriteString(std::wstring(L"*IDN?"), true, kKeepTimeout), S_OK);
         // Reading a single character leaves the rest of the identity reply unread (S_MORE_DATA),
         // so the Queryf must discard it first.
         EXPECT_EQ(session().ScanfNoPoll(L"%c", &first), S_MORE_DATA);
         LONG one = 0;
         return session().Queryf(L"*OPC?", L"%ld", &one);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    NewDriver();
    Connect();
    // SetMaxReplyBytes is on the concrete session class. A dynamic_cast to a reference throws
    // std::bad_cast if the session is another type.
    dynamic_cast<CIoSession&>(session()).SetMaxReplyBytes(kLimit);
    ASSERT_EQ(session().WriteString(std::wstring(L"SIM:FAULT RUNON"), true, kKeepTimeout), S_OK);
    EXPECT_EQ(r.call(), kIoError);
    const std::wstring description = TakeThreadError().description;
    EXPECT_NE(description.find(L"The reply did not end within 65536 bytes."), std::wstring::npos)
        << testing::PrintToString(description);
    EXPECT_EQ(load()->Close(), S_OK);
    // Even after the run-on, Close succeeds and the load is left with no connection.
    EXPECT_TRUE(LoadIsFree());
  }
}

// An identity far past its bound (the load runs its reply on for 4 MiB) fails
// Initialize with a text that names the bound; the rest of the reply is read
// to its end and discarded, never taken by the status poll for its answer.
TEST_F(DriverTcpTest, AnIdentityPastItsBoundFailsInitializeAndIsDiscarded) {
  StartSim();
  NewDriver();
  ASSERT_EQ(Init(TcpResource(), false, false, L""), S_OK);
  // The first object only sets the run-on fault on the load and then closes, so the second
  // object's identity query meets the run-on.
  ASSERT_EQ(session().WriteString(std::wstring(L"SIM:FAULT RUNON"), true, kKeepTimeout), S_OK);
  EXPECT_EQ(load()->Close(), S_OK);
  Received();
  NewDriver();
  EXPECT_EQ(Init(TcpResource(), false, false, L"QueryInstrStatus=true"), MakeHResult(0x8004705E));
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Instrument ID query failed.\r\nThe instrument's identity reply is longer than 65536 bytes.");
  EXPECT_EQ(Received(), "*CLS\n*ESR?\n*IDN?\n");  // no status poll after the identity
  EXPECT_TRUE(LoadIsFree());
}

TEST_F(DriverTcpTest, NoConnectionStaysOpenAfterAFailedInitialize) {
  StartSim();
  // IdQuery on a load that answers another model fails after the session opened.
  NewDriver();
  ASSERT_EQ(Init(TcpResource(), false, false, L""), S_OK);
  // SILENT leaves the next identity query unanswered, so the second Initialize fails after its
  // session has opened.
  ASSERT_EQ(session().WriteString(std::wstring(L"SIM:FAULT SILENT"), true, kKeepTimeout), S_OK);
  EXPECT_EQ(load()->Close(), S_OK);
  NewDriver();
  EXPECT_EQ(Init(TcpResource(), true, false, L""), MakeHResult(0x80040015));  // "*IDN?" unanswered
  VARIANT_BOOL initialized = -1;
  EXPECT_EQ(load()->get_Initialized(&initialized), S_OK);
  // The failed Initialize leaves the object uninitialized and the load free.
  EXPECT_EQ(initialized, VARIANT_FALSE);
  EXPECT_TRUE(LoadIsFree());
}

TEST_F(DriverTcpTest, AFailedOpenIsAnIoErrorAndHoldsNothing) {
  StartSim();
  const uint16_t port = sim_.port();
  // Stopping the simulator means the later connect to that port is refused.
  sim_.Stop();  // nobody listens there now
  NewDriver();
  const std::wstring resource = L"TCPIP0::127.0.0.1::" + std::to_wstring(port) + L"::SOCKET";
  EXPECT_EQ(Init(resource, false, false, L""), kIoError);
  const std::wstring description = TakeThreadError().description;
  EXPECT_NE(description.find(L"Failed to open VISA resource."), std::wstring::npos) << testing::PrintToString(description);
  ComPtr<IVisaSession> held;
  EXPECT_EQ(load_->GetVisaComSession()->GetDirectIo()->GetSessionInterface(held.ReleaseAndGetAddressOf()), S_OK);
  // After the failed open, the VISA-COM session holds no session interface, and the driver's own
  // session reports that it is not connected.
  EXPECT_FALSE(held);
  EXPECT_EQ(session().FlushWrite(true, kKeepTimeout), kNotConnected);
}

TEST_F(DriverTcpTest, ReleasingAnInitializedObjectLetsGoOfItsConnection) {
  Connect();
  // Dropping the last reference without calling Close must still release the connection.
  load_.Reset();
  EXPECT_TRUE(LoadIsFree());
}

}  // namespace
