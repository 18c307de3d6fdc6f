#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

#include "quobel_test_support.h"
#include "scripted_instrument_support.h"

namespace {

constexpr HRESULT kInvalidValue = MakeHResult(0x80047010);
constexpr HRESULT kUnexpectedResponse = MakeHResult(0x80047059);
constexpr HRESULT kInstrumentError = MakeHResult(0x80047001);

class InstrumentQuobel : public Quobel {
 public:
  ScriptedInstrument instrument;
  IIoSession* GetIoSession() override { return &instrument; }
};

class ModelCommandsTest : public ::testing::Test {
 protected:
  void Start(const wchar_t* options) {
    InstrumentQuobel* raw = nullptr;
    ASSERT_EQ(Quobel::CreateInstanceOf(&raw), S_OK);
    q_.Attach(raw);
    CBstr resource(L"TCPIP::1.2.3.4::5025::SOCKET"), o(options);
    q_->instrument.text_replies[L"*IDN?"] = L"Vandrel,QuobelP,1,1.0";
    ASSERT_EQ(load()->Initialize(resource.Get(), 0, 0, o.Get()), S_OK);
    sent().clear();
    TakeThreadError();
  }
  IQuobel* load() { return q_.Get(); }
  std::vector<std::wstring>& sent() { return q_->instrument.sent; }
  ScriptedInstrument& instrument() { return q_->instrument; }
  ComPtr<InstrumentQuobel> q_;
};

using Sent = std::vector<std::wstring>;

}  // namespace

TEST_F(ModelCommandsTest, WritesSendTheirExactCommands) {
  Start(L"Cache=false");
  struct Row {
    int line;
    std::function<HRESULT(IQuobel*)> call;
    const wchar_t* command;
  };
  const Row rows[] = {
      {__LINE__, [](IQuobel* l) { return l->ConfigureMode(QuobelModeConstantConductance); }, L"MODE G"},
      {__LINE__, [](IQuobel* l) { return l->ConfigureSlewRate(0.1); }, L"SLEW 0.1"},
      {__LINE__, [](IQuobel* l) { return l->ConfigureSlewRate(0.5); }, L"SLEW 0.5"},
      {__LINE__, [](IQuobel* l) { return l->put_InputEnabled(VARIANT_TRUE); }, L"INP 1"},
      {__LINE__, [](IQuobel* l) { return l->put_SlowStartEnabled(1); }, L"SLOW 1"},
      {__LINE__, [](IQuobel* l) { return l->put_Enable600WMode(VARIANT_FALSE); }, L"600W 0"},
      {__LINE__, [](IQuobel* l) { return l->put_VoltageLimit(12.5); }, L"VLIM 12.5"},
      {__LINE__, [](IQuobel* l) { return l->put_CurrentLimit(0.1 + 0.2); }, L"ILIM 0.3"},
      {__LINE__, [](IQuobel* l) { return l->put_Dropout_Voltage(80); }, L"DROP 80"},
      {__LINE__, [](IQuobel* l) { return l->put_TransientFrequency(1e-2); }, L"FREQ 0.01"},
      {__LINE__, [](IQuobel* l) { return l->put_TransientDutyCycle(33.333333333333336); }, L"DUTY 33.3333333333333"},
      {__LINE__, [](IQuobel* l) { return l->put_OperatingMode(QuobelModeConstantVoltage); }, L"MODE V"},
      {__LINE__, [](IQuobel* l) { return l->put_ActiveLevelSelect(QuobelActiveLevelSelectExternalTTL); }, L"LVLSEL E"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    sent().clear();
    EXPECT_EQ(r.call(load()), S_OK);
    EXPECT_EQ(sent(), Sent{r.command});
  }
}

TEST_F(ModelCommandsTest, QueriesUseTheirReplyFormats) {
  Start(L"Cache=false");
  instrument().ReplyWith(L"%lg", 12.25);
  double volts = 0;
  EXPECT_EQ(load()->MeasureVoltage(&volts), S_OK);
  EXPECT_EQ(volts, 12.25);
  instrument().ReplyWith(L"SLEW %lg", 0.5);
  double slew = 0;
  EXPECT_EQ(load()->QuerySlewRate(&slew), S_OK);
  EXPECT_EQ(slew, 0.5);
  instrument().ReplyWith<SHORT>(L"%hd", 0x21);
  SHORT trip = 0;
  EXPECT_EQ(load()->QueryInputTripRegister(&trip), S_OK);
  EXPECT_EQ(trip, 0x21);
  instrument().ReplyWith(L"A %lg", 3.5);
  double level = 0;
  EXPECT_EQ(load()->get_LevelA(&level), S_OK);
  EXPECT_EQ(level, 3.5);
  EXPECT_EQ(sent(), (Sent{L"V?", L"SLEW?", L"ITR?", L"A?"}));
}

TEST_F(ModelCommandsTest, CachedPropertiesSkipUnchangedWritesAndAnswerReads) {
  Start(L"");
  EXPECT_EQ(load()->put_TransientFrequency(100.0), S_OK);
  EXPECT_EQ(load()->put_TransientFrequency(100.0 + 1e-15), S_OK);  // the same to 14 places
  double frequency = 0;
  EXPECT_EQ(load()->get_TransientFrequency(&frequency), S_OK);
  EXPECT_EQ(frequency, 100.0);
  EXPECT_EQ(sent(), Sent{L"FREQ 100"});
  ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->InvalidateAllAttributes(), S_OK);
  instrument().ReplyWith(L"FREQ %lg", 250.0);
  EXPECT_EQ(load()->get_TransientFrequency(&frequency), S_OK);
  EXPECT_EQ(frequency, 250.0);
  EXPECT_EQ(load()->get_TransientFrequency(&frequency), S_OK);
  EXPECT_EQ(sent(), (Sent{L"FREQ 100", L"FREQ?"}));
}

TEST_F(ModelCommandsTest, InputEnabledParsesItsReply) {
  Start(L"");
  struct Row {
    const wchar_t* reply;
    HRESULT hr;
    VARIANT_BOOL value;
  };
  const Row rows[] = {{L"INP 1", S_OK, VARIANT_TRUE},
                      {L"  INP 1\r\n", S_OK, VARIANT_TRUE},
                      {L"INP 0", S_OK, VARIANT_FALSE},
                      {L"INP 2", kUnexpectedResponse, VARIANT_FALSE},
                      {L"", kUnexpectedResponse, VARIANT_FALSE}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(r.reply)));
    instrument().text_replies[L"INP?"] = r.reply;
    VARIANT_BOOL value = 7;
    EXPECT_EQ(load()->get_InputEnabled(&value), r.hr);
    EXPECT_EQ(value, r.value);
  }
}

TEST_F(ModelCommandsTest, QueryModeMatchesTheFiveReplies) {
  Start(L"");
  instrument().text_replies[L"MODE?"] = L"MODE G\r\n";
  QuobelModeEnum mode = QuobelModeConstantCurrent;
  EXPECT_EQ(load()->QueryMode(&mode), S_OK);
  EXPECT_EQ(mode, QuobelModeConstantConductance);
  instrument().text_replies[L"MODE?"] = L"mode g";
  EXPECT_EQ(load()->QueryMode(&mode), kUnexpectedResponse);
  EXPECT_EQ(mode, QuobelModeConstantCurrent);
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Unexpected response from the instrument.\r\nUnexpected value 'mode g' for enum 'QuobelModeEnum'.");
}

TEST_F(ModelCommandsTest, LevelRulesFollowModeRangeAndThe600WattFlag) {
  struct Row {
    int line;
    QuobelModeEnum mode;
    QuobelRangeEnum range;
    VARIANT_BOOL watts600;
    double level;
    bool sent;
  };
  const Row rows[] = {
      {__LINE__, QuobelModeConstantCurrent, QuobelRangeLow, VARIANT_FALSE, 8.0, true},
      {__LINE__, QuobelModeConstantCurrent, QuobelRangeLow, VARIANT_FALSE, 8.5, false},
      {__LINE__, QuobelModeConstantCurrent, QuobelRangeHigh, VARIANT_FALSE, 80.0, true},
      {__LINE__, QuobelModeConstantPower, QuobelRangeHigh, VARIANT_FALSE, 500.0, false},
      {__LINE__, QuobelModeConstantPower, QuobelRangeLow, VARIANT_TRUE, 500.0, true},
      {__LINE__, QuobelModeConstantResistance, QuobelRangeHigh, VARIANT_FALSE, 1.0, false},
      {__LINE__, QuobelModeConstantResistance, QuobelRangeLow, VARIANT_FALSE, 0.04, true},
      {__LINE__, QuobelModeConstantConductance, QuobelRangeLow, VARIANT_FALSE, 1.5, false},
      {__LINE__, QuobelModeConstantVoltage, QuobelRangeHigh, VARIANT_FALSE, -1.0, false},
  };
  const wchar_t* kModeReply[] = {L"MODE C", L"MODE P", L"MODE R", L"MODE G", L"MODE V"};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    Start(L"");
    // Mode and range known to the cache; QueryMode and the 600 W flag ask the instrument.
    ASSERT_EQ(load()->put_OperatingMode(r.mode), S_OK);
    ASSERT_EQ(load()->put_OperatingRange(r.range), S_OK);
    sent().clear();
    instrument().text_replies[L"MODE?"] = kModeReply[r.mode];
    instrument().ReplyWith(L"600W %{VARIANT_BOOL}s", r.watts600);
    const HRESULT hr = load()->put_LevelA(r.level);
    Sent want = {L"MODE?", L"600W?"};
    if (r.sent) want.push_back(L"A " + std::to_wstring(r.level).substr(0, r.level == 0.04 ? 4 : 3));
    EXPECT_EQ(hr, r.sent ? S_OK : kInvalidValue);
    EXPECT_EQ(sent().size(), want.size());
    if (!r.sent) {
      const std::wstring names[] = {L"QuobelModeConstantCurrent", L"QuobelModeConstantPower",
                                    L"QuobelModeConstantResistance", L"QuobelModeConstantConductance",
                                    L"QuobelModeConstantVoltage"};
      EXPECT_EQ(TakeThreadError().description,
                L"Quobel: Invalid value (" + names[r.mode] + L") for method put_LevelA, parameter LevelA.");
    }
  }
}

TEST_F(ModelCommandsTest, LevelIsNotSentWhenANestedReadFails) {
  Start(L"");
  ASSERT_EQ(load()->put_OperatingMode(QuobelModeConstantCurrent), S_OK);
  sent().clear();
  instrument().text_replies[L"MODE?"] = L"MODE X";  // QueryMode fails
  EXPECT_EQ(load()->put_LevelB(1.0), kUnexpectedResponse);
  EXPECT_EQ(sent(), Sent{L"MODE?"});
}

TEST_F(ModelCommandsTest, ConfigureRangeIsRefusedInPowerModeAndTheCacheForgetsIt) {
  Start(L"");
  ASSERT_EQ(load()->put_OperatingMode(QuobelModeConstantPower), S_OK);
  sent().clear();
  EXPECT_EQ(load()->ConfigureRange(QuobelRangeLow), kInvalidValue);
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Invalid value (QuobelModeConstantPower) for method ConfigureRange, parameter Range.");
  EXPECT_TRUE(sent().empty());
  QuobelRangeEnum range = QuobelRangeLow;
  EXPECT_EQ(load()->get_OperatingRange(&range), S_OK);
  EXPECT_EQ(range, QuobelRangeHigh);  // the refused range is not claimed
  ASSERT_EQ(load()->put_OperatingMode(QuobelModeConstantCurrent), S_OK);
  sent().clear();
  EXPECT_EQ(load()->ConfigureRange(QuobelRangeLow), S_OK);
  EXPECT_EQ(sent(), Sent{L"RANGE 1"});
}

TEST_F(ModelCommandsTest, FailedModeChangeLeavesNoClaimInTheCache) {
  Start(L"Cache=false");
  instrument().results["WriteStringNoPoll"] = MakeHResult(0x80044214);
  EXPECT_EQ(load()->ConfigureMode(QuobelModeConstantResistance), MakeHResult(0x80044214));
  instrument().results.clear();
  ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->put_Simulate(VARIANT_TRUE), S_OK);
  // Simulated answers now come from the cache: nothing of the failed change is there.
  QuobelModeEnum mode = QuobelModeConstantVoltage;
  EXPECT_EQ(load()->get_OperatingMode(&mode), S_OK);
  EXPECT_EQ(mode, QuobelModeConstantCurrent);
  double level = -1;
  EXPECT_EQ(load()->get_LevelA(&level), S_OK);
  EXPECT_EQ(level, 0.0);
}

TEST_F(ModelCommandsTest, StatusPollAfterPollingOperations) {
  Start(L"QueryInstrStatus=true");
  EXPECT_EQ(load()->put_VoltageLimit(5.0), S_OK);
  EXPECT_EQ(sent(), (Sent{L"VLIM 5", L"*ESR?"}));
  sent().clear();
  instrument().esr_reply = L"32";  // command error
  EXPECT_EQ(load()->put_VoltageLimit(6.0), kInstrumentError);
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Instrument error detected.  Use ErrorQuery() to determine error(s).");
  instrument().esr_reply = L"+129";  // operation complete and power on: no error bits
  EXPECT_EQ(load()->put_VoltageLimit(7.0), S_OK);
  sent().clear();
  EXPECT_EQ(load()->put_InputEnabled(VARIANT_TRUE), S_OK);  // no poll on this path
  EXPECT_EQ(sent(), Sent{L"INP 1"});
}

TEST_F(ModelCommandsTest, UtilityCommands) {
  Start(L"");
  IIviDriverUtility* utility = q_.Get();
  instrument().number_reply = 1;
  LONG result = 0;
  CBstr message;
  EXPECT_EQ(utility->SelfTest(&result, &message), S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(message.View(), L"Selftest failed");
  EXPECT_EQ(utility->Disable(), S_OK);
  LONG code = -1;
  EXPECT_EQ(utility->ErrorQuery(&code, &message), S_OK);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(message.View(), L"Instrument error 5.");
  instrument().results["QueryfNoPoll"] = E_FAIL;
  EXPECT_EQ(utility->ErrorQuery(&code, &message), kUnexpectedResponse);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message.View(), L"No error.");
  EXPECT_EQ(sent(), (Sent{L"*TST?", L"*RST;*OPC?", L"EER?", L"EER?"}));
  sent().clear();
  ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->put_QueryInstrumentStatus(VARIANT_TRUE), S_OK);
  EXPECT_EQ(sent(), (Sent{L"*CLS", L"*ESR?"}));
}

TEST_F(ModelCommandsTest, ErrorQueryAnswersTheErrorRegister) {
  Start(L"");
  struct Row {
    LONG register_value;
    const wchar_t* message;
  };
  const Row rows[] = {{0, L"No error."}, {5, L"Instrument error 5."}, {-113, L"Instrument error -113."}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.register_value);
    instrument().error_register = r.register_value;
    LONG code = -1;
    CBstr message(L"old");
    EXPECT_EQ(static_cast<IIviDriverUtility*>(q_.Get())->ErrorQuery(&code, &message), S_OK);
    EXPECT_EQ(code, r.register_value);
    EXPECT_EQ(message.View(), r.message);
  }
}

TEST_F(ModelCommandsTest, DisableForgetsTheCachedStateAlsoWhenItsResetFails) {
  for (HRESULT reset : {S_OK, E_FAIL}) {
    SCOPED_TRACE(reset);
    Start(L"");
    ASSERT_EQ(load()->put_TransientFrequency(100.0), S_OK);
    instrument().results["QueryNumberNoPoll"] = reset;
    EXPECT_EQ(static_cast<IIviDriverUtility*>(q_.Get())->Disable(), reset);
    instrument().results.clear();
    EXPECT_EQ(load()->put_TransientFrequency(100.0), S_OK);
    EXPECT_EQ(sent(), (Sent{L"FREQ 100", L"*RST;*OPC?", L"FREQ 100"}));
  }
}

TEST_F(ModelCommandsTest, CachedWriteAboveFortyFiveSkipsAValueEqualToFourteenPlaces) {
  Start(L"");
  EXPECT_EQ(load()->put_TransientFrequency(50.000000000000007), S_OK);
  EXPECT_EQ(load()->put_TransientFrequency(50.000000000000014), S_OK);  // both 50.00000000000001
  EXPECT_EQ(load()->put_TransientFrequency(50.00000000000002), S_OK);  // differs: goes out
  EXPECT_EQ(sent(), (Sent{L"FREQ 50", L"FREQ 50"}));  // 15 significant digits print both as 50
}

TEST_F(ModelCommandsTest, NonFiniteRealsAreRefusedWithoutRangeCheckAlsoWhenSimulating) {
  using Put = HRESULT (IQuobel::*)(double);
  struct Row {
    Put put;
    const wchar_t* method;
    const wchar_t* parameter;
  };
  const Row rows[] = {
      {&IQuobel::put_Dropout_Voltage, L"put_Dropout_Voltage", L"val"},
      {&IQuobel::put_TransientFrequency, L"put_TransientFrequency", L"val"},
      {&IQuobel::put_TransientDutyCycle, L"put_TransientDutyCycle", L"val"},
      {&IQuobel::put_VoltageLimit, L"put_VoltageLimit", L"val"},
      {&IQuobel::put_CurrentLimit, L"put_CurrentLimit", L"val"},
      {&IQuobel::put_LevelA, L"put_LevelA", L"val"},
      {&IQuobel::put_LevelB, L"put_LevelB", L"val"},
      {&IQuobel::ConfigureSlewRate, L"ConfigureSlewRate", L"SlewRate"},
  };
  const std::pair<double, const wchar_t*> values[] = {{std::numeric_limits<double>::quiet_NaN(), L"nan"},
                                                      {std::numeric_limits<double>::infinity(), L"inf"},
                                                      {-std::numeric_limits<double>::infinity(), L"-inf"}};
  for (const wchar_t* options : {L"RangeCheck=false, Cache=false", L"RangeCheck=false, Simulate=true"}) {
    Start(options);
    for (const Row& r : rows) {
      for (const auto& [value, text] : values) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(options) + L" " + r.method + L" " + text));
        EXPECT_EQ((load()->*r.put)(value), kInvalidValue);
        EXPECT_EQ(TakeThreadError().description, L"Quobel: Invalid value (" + std::wstring(text) + L") for method " +
                                                     r.method + L", parameter " + r.parameter + L".");
      }
    }
    EXPECT_TRUE(sent().empty());
  }
  // Nothing was stored while simulating: the simulated defaults still answer.
  double level = -1;
  EXPECT_EQ(load()->get_LevelB(&level), S_OK);
  EXPECT_EQ(level, 0.0);
  EXPECT_EQ(load()->get_VoltageLimit(&level), S_OK);
  EXPECT_EQ(level, 10.0);
}

TEST_F(ModelCommandsTest, ConfigureRangeReturnsAFailedModeReadAndSendsNothing) {
  Start(L"Cache=false");
  instrument().formatted_replies.push_back({L"MODE %{QuobelModeEnum}s", [](va_list*) {}, kUnexpectedResponse});
  EXPECT_EQ(load()->ConfigureRange(QuobelRangeLow), kUnexpectedResponse);
  EXPECT_EQ(sent(), Sent{L"MODE?"});
  ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->put_Cache(VARIANT_TRUE), S_OK);
  QuobelRangeEnum range = QuobelRangeLow;
  EXPECT_EQ(load()->get_OperatingRange(&range), S_OK);
  EXPECT_EQ(range, QuobelRangeHigh);  // the range that was not set is not claimed
}
