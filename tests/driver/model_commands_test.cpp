/*
 * Tests the driver's instrument traffic against a scripted instrument: the exact text each write
 * sends, how replies are parsed, when the cache skips a write or answers a read, which levels and
 * values are refused, and the wording of error texts. The fixture creates a driver with a given
 * option string and answers its identity query. It then clears the record of sent commands and the
 * thread error, so each test sees only its own traffic. Tests compare sent() as a whole ordered
 * list, so an extra query or a missing one fails the check. TakeThreadError returns the error text
 * a refused call left and drops it, so the next check starts empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "quobel_test_support.h"
#include "scripted_instrument_support.h"

namespace {

// The codes the driver returns for a refused argument, for a reply it cannot parse, and for an
// error flagged by the status poll.
constexpr HRESULT kInvalidValue = MakeHResult(0x80047010);
constexpr HRESULT kUnexpectedResponse = MakeHResult(0x80047059);
constexpr HRESULT kInstrumentError = MakeHResult(0x80047001);

// Indexed by the mode's enum value, so the order must stay C, P, R, G, V, the same order as the
// names in ModeConstantName.
constexpr const wchar_t* kModeReply[] = {L"MODE C", L"MODE P", L"MODE R", L"MODE G", L"MODE V"};

// The enum constant name the driver prints in an invalid-value message for a level refused in that
// mode; only the five listed modes may be passed, as any other value indexes past the array.
std::wstring ModeConstantName(QuobelModeEnum mode) {
  const std::wstring names[] = {L"QuobelModeConstantCurrent", L"QuobelModeConstantPower",
                                L"QuobelModeConstantResistance", L"QuobelModeConstantConductance",
                                L"QuobelModeConstantVoltage"};
  return names[mode];
}

// Builds the expected escaped text for a run of control characters, e.g. ("\\x1B", 256) gives 1024
// characters.
std::wstring RepeatedText(std::wstring_view text, size_t count) {
  std::wstring repeated;
  for (size_t i = 0; i < count; ++i) repeated.append(text);
  return repeated;
}

// A range at its edges: both limits, with the command each one sends.
struct Edges {
  // Lowest accepted value, inclusive; JustBelow of it must be refused.
  double minimum;
  double maximum;
  // The exact text expected on the wire when minimum is written, i.e. the limit as the driver
  // prints it.
  const wchar_t* minimum_command;
  const wchar_t* maximum_command;
};
// The neighbouring double, not a step of fixed size: a probe as close to the limit as a double can
// get, so a check that rounds or uses a tolerance would let it through.
double JustBelow(double value) { return std::nextafter(value, -std::numeric_limits<double>::infinity()); }
double JustAbove(double value) { return std::nextafter(value, std::numeric_limits<double>::infinity()); }

class ModelCommandsTest : public ::testing::Test {
 protected:
  // Each call makes a new driver and drops the one q_ held before, so loops can call it once per
  // row to begin with an empty cache. An ASSERT failure here only leaves this helper, as gtest
  // does for void helpers.
  void Start(const wchar_t* options) {
    InstrumentQuobel* raw = nullptr;
    ASSERT_EQ(Quobel::CreateInstanceOf(&raw), S_OK);
    q_.Attach(raw);
    CBstr resource(L"TCPIP::1.2.3.4::5025::SOCKET"), o(options);
    // Scripted before Initialize so an identity query sent during initialization gets an answer.
    q_->instrument.text_replies[L"*IDN?"] = L"Vandrel,QuobelP,1,1.0";
    ASSERT_EQ(load()->Initialize(resource.Get(), 0, 0, o.Get()), S_OK);
    // Drops the commands sent while initializing, so every later comparison starts from the test's
    // own first call.
    sent().clear();
    TakeThreadError();
  }
  // Mode and range known to the cache; QueryMode asks the instrument, which
  // answers the same mode.
  void SetModeAndRange(QuobelModeEnum mode, QuobelRangeEnum range) {
    ASSERT_EQ(load()->put_OperatingMode(mode), S_OK);
    ASSERT_EQ(load()->put_OperatingRange(range), S_OK);
    sent().clear();
    instrument().text_replies[L"MODE?"] = kModeReply[mode];
  }
  IQuobel* load() { return q_.Get(); }
  // A reference to the instrument's own record, in the order received; clearing it here clears
  // what the next comparison sees.
  std::vector<std::wstring>& sent() { return q_->instrument.sent; }
  ScriptedInstrument& instrument() { return q_->instrument; }
  ComPtr<InstrumentQuobel> q_;
};

using Sent = std::vector<std::wstring>;

}  // namespace

TEST_F(ModelCommandsTest, WritesSendTheirExactCommands) {
  // With the cache off no write is skipped as unchanged, so every row must send exactly one
  // command.
  Start(L"Cache=false");
  struct Row {
    int line;
    std::function<HRESULT(IQuobel*)> call;
    const wchar_t* command;
  };
  // Reals print with 15 significant digits: 0.1 + 0.2 is 0.30000000000000004 and goes out as "ILIM
  // 0.3"; 33.333333333333336 goes out as "DUTY 33.3333333333333"; 1e-2 as "FREQ 0.01". Booleans go
  // out as 1 or 0 whether given as 1 or VARIANT_TRUE.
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
    // Rows carry their own __LINE__, so a failure names the row rather than the loop.
    SCOPED_TRACE(r.line);
    sent().clear();
    EXPECT_EQ(r.call(load()), S_OK);
    EXPECT_EQ(sent(), Sent{r.command});
  }
}

TEST_F(ModelCommandsTest, QueriesUseTheirReplyFormats) {
  Start(L"Cache=false");
  // Each ReplyWith scripts the next reply in the given format; the query must parse it with that
  // format, e.g. "SLEW %lg" needs the word before the number, while MeasureVoltage expects the
  // bare number.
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
  // Each query sent one command and nothing else, with the cache off.
  EXPECT_EQ(sent(), (Sent{L"V?", L"SLEW?", L"ITR?", L"A?"}));
}

TEST_F(ModelCommandsTest, CachedPropertiesSkipUnchangedWritesAndAnswerReads) {
  // An empty option string leaves the cache on.
  Start(L"");
  EXPECT_EQ(load()->put_TransientFrequency(100.0), S_OK);
  // 100 and 100 + 1e-15 agree to 14 places, so the second write is skipped as unchanged and the
  // read is answered from the cache: only one command appears.
  EXPECT_EQ(load()->put_TransientFrequency(100.0 + 1e-15), S_OK);  // the same to 14 places
  double frequency = 0;
  EXPECT_EQ(load()->get_TransientFrequency(&frequency), S_OK);
  EXPECT_EQ(frequency, 100.0);
  EXPECT_EQ(sent(), Sent{L"FREQ 100"});
  // After invalidation the first read must go to the instrument and then refill the cache, so the
  // second read sends nothing: exactly one FREQ? follows.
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
  // Surrounding blanks and a trailing CR LF are tolerated; any number other than 0 or 1, or an
  // empty reply, is refused.
  const Row rows[] = {{L"INP 1", S_OK, VARIANT_TRUE},
                      {L"  INP 1\r\n", S_OK, VARIANT_TRUE},
                      {L"INP 0", S_OK, VARIANT_FALSE},
                      {L"INP 2", kUnexpectedResponse, VARIANT_FALSE},
                      {L"", kUnexpectedResponse, VARIANT_FALSE}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(r.reply)));
    instrument().text_replies[L"INP?"] = r.reply;
    // Starts at 7, which is neither VARIANT_TRUE nor VARIANT_FALSE, so the check shows that a
    // refused reply writes VARIANT_FALSE instead of leaving the output alone.
    VARIANT_BOOL value = 7;
    EXPECT_EQ(load()->get_InputEnabled(&value), r.hr);
    EXPECT_EQ(value, r.value);
  }
}

TEST_F(ModelCommandsTest, QueryModeMatchesTheFiveReplies) {
  Start(L"");
  // A trailing CR LF is stripped before the reply is matched.
  instrument().text_replies[L"MODE?"] = L"MODE G\r\n";
  QuobelModeEnum mode = QuobelModeConstantCurrent;
  EXPECT_EQ(load()->QueryMode(&mode), S_OK);
  EXPECT_EQ(mode, QuobelModeConstantConductance);
  // Matching is case-sensitive, so the lower-case form is refused.
  instrument().text_replies[L"MODE?"] = L"mode g";
  EXPECT_EQ(load()->QueryMode(&mode), kUnexpectedResponse);
  // mode held Conductance from the previous call, so reading Current here shows that a failed
  // parse overwrites the output with that value.
  EXPECT_EQ(mode, QuobelModeConstantCurrent);
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Unexpected response from the instrument.\r\nUnexpected value 'mode g' for enum 'QuobelModeEnum'.");
}

// An error text quotes a reply as a person can read it: 256 characters at
// most, then a mark that says it was cut, a NUL as "\0", which never ends the
// text early, and another control character as "\xHH". The cut counts the
// reply's characters and never halves an escape.
TEST_F(ModelCommandsTest, AnErrorTextQuotesAReplyCutAndWithItsControlCharactersShown) {
  Start(L"");
  // Exactly 1 << 20 characters: "MODE " is 5, plus 1048571 X.
  const std::wstring mebibyte = L"MODE " + std::wstring((1u << 20) - 5, L'X');
  struct Row {
    int line;
    std::wstring reply;
    std::wstring quoted;
  };
  // Worked cuts: 257 Y keep 256 and add the mark with the total 257. In 255 Y + NUL + Z the NUL is
  // the 256th character, so it shows whole as "\0" before the mark. In 256 Y + ESC the ESC is the
  // 257th, so it is dropped whole rather than shown in part. 256 ESC need no cut, though they
  // print as 1024 characters, because the limit counts reply characters.
  const Row rows[] = {
      {__LINE__, std::wstring(L"MO\0DE G", 7), L"MO\\0DE G"},
      {__LINE__, std::wstring(L"\0", 1), L"\\0"},
      {__LINE__, std::wstring(256, L'Y'), std::wstring(256, L'Y')},
      {__LINE__, std::wstring(257, L'Y'), std::wstring(256, L'Y') + L"... (cut; 257 characters in all)"},
      {__LINE__, std::wstring(255, L'Y') + std::wstring(L"\0Z", 2),
       std::wstring(255, L'Y') + L"\\0... (cut; 257 characters in all)"},
      {__LINE__, std::wstring(255, L'Y') + L"\x1BZ", std::wstring(255, L'Y') + L"\\x1B... (cut; 257 characters in all)"},
      {__LINE__, std::wstring(256, L'Y') + L"\x1B", std::wstring(256, L'Y') + L"... (cut; 257 characters in all)"},
      {__LINE__, std::wstring(256, L'\x1B'), RepeatedText(L"\\x1B", 256)},
      {__LINE__, mebibyte, mebibyte.substr(0, 256) + L"... (cut; 1048576 characters in all)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    instrument().text_replies[L"MODE?"] = r.reply;
    QuobelModeEnum mode = QuobelModeConstantCurrent;
    EXPECT_EQ(load()->QueryMode(&mode), kUnexpectedResponse);
    EXPECT_EQ(TakeThreadError().description, L"Quobel: Unexpected response from the instrument.\r\nUnexpected value '" +
                                                 r.quoted + L"' for enum 'QuobelModeEnum'.");
  }
}

TEST_F(ModelCommandsTest, LevelRulesFollowModeRangeAndThe600WattFlag) {
  // Each row starts a fresh driver, so no cached level from an earlier row can let a write skip
  // its checks.
  struct Row {
    int line;
    QuobelModeEnum mode;
    QuobelRangeEnum range;
    VARIANT_BOOL watts600;
    double level;
    const wchar_t* command;  // null: refused
  };
  // The refused rows show the rules: current allows 8 on low range and 80 on high; power allows
  // 500 only with the 600 W flag, whatever the range; resistance on high range starts at 2;
  // conductance on low range ends at 1; no mode allows a negative level.
  const Row rows[] = {
      {__LINE__, QuobelModeConstantCurrent, QuobelRangeLow, VARIANT_FALSE, 8.0, L"A 8"},
      {__LINE__, QuobelModeConstantCurrent, QuobelRangeLow, VARIANT_FALSE, 8.5, nullptr},
      {__LINE__, QuobelModeConstantCurrent, QuobelRangeHigh, VARIANT_FALSE, 80.0, L"A 80"},
      {__LINE__, QuobelModeConstantPower, QuobelRangeHigh, VARIANT_FALSE, 500.0, nullptr},
      {__LINE__, QuobelModeConstantPower, QuobelRangeLow, VARIANT_TRUE, 500.0, L"A 500"},
      {__LINE__, QuobelModeConstantResistance, QuobelRangeHigh, VARIANT_FALSE, 1.0, nullptr},
      {__LINE__, QuobelModeConstantResistance, QuobelRangeLow, VARIANT_FALSE, 0.04, L"A 0.04"},
      {__LINE__, QuobelModeConstantConductance, QuobelRangeLow, VARIANT_FALSE, 1.5, nullptr},
      {__LINE__, QuobelModeConstantVoltage, QuobelRangeHigh, VARIANT_FALSE, -1.0, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    Start(L"");
    SetModeAndRange(r.mode, r.range);
    // Every level write asks for the flag, so the reply is scripted before each put.
    instrument().ReplyWith(L"600W %{VARIANT_BOOL}s", r.watts600);
    const HRESULT hr = load()->put_LevelA(r.level);
    // The range is not asked: it comes from the cache that SetModeAndRange filled. MODE? and 600W?
    // go out even when the level is then refused.
    Sent want = {L"MODE?", L"600W?"};
    if (r.command) want.push_back(r.command);
    EXPECT_EQ(hr, r.command ? S_OK : kInvalidValue);
    EXPECT_EQ(sent(), want);
    if (!r.command) {
      EXPECT_EQ(TakeThreadError().description,
                L"Quobel: Invalid value (" + ModeConstantName(r.mode) + L") for method put_LevelA, parameter LevelA.");
    }
  }
}

// Each cell of the level limits (mode by range, power by the 600 W flag) at
// both limits, which go out, and just outside them, which are refused.
TEST_F(ModelCommandsTest, EveryLevelLimitCellHoldsAtItsEdges) {
  struct Cell {
    int line;
    QuobelModeEnum mode;
    QuobelRangeEnum range;
    VARIANT_BOOL watts600;
    Edges edges;
  };
  // Power is 0 to 400 on either range without the flag and 0 to 600 with it. Resistance alone has
  // a minimum above 0: 2 on high range and 0.04 on low.
  const Cell cells[] = {
      {__LINE__, QuobelModeConstantCurrent, QuobelRangeHigh, VARIANT_FALSE, {0, 80, L"B 0", L"B 80"}},
      {__LINE__, QuobelModeConstantCurrent, QuobelRangeLow, VARIANT_FALSE, {0, 8, L"B 0", L"B 8"}},
      {__LINE__, QuobelModeConstantPower, QuobelRangeHigh, VARIANT_FALSE, {0, 400, L"B 0", L"B 400"}},
      {__LINE__, QuobelModeConstantPower, QuobelRangeLow, VARIANT_FALSE, {0, 400, L"B 0", L"B 400"}},
      {__LINE__, QuobelModeConstantPower, QuobelRangeHigh, VARIANT_TRUE, {0, 600, L"B 0", L"B 600"}},
      {__LINE__, QuobelModeConstantPower, QuobelRangeLow, VARIANT_TRUE, {0, 600, L"B 0", L"B 600"}},
      {__LINE__, QuobelModeConstantResistance, QuobelRangeHigh, VARIANT_FALSE, {2, 400, L"B 2", L"B 400"}},
      {__LINE__, QuobelModeConstantResistance, QuobelRangeLow, VARIANT_FALSE, {0.04, 10, L"B 0.04", L"B 10"}},
      {__LINE__, QuobelModeConstantConductance, QuobelRangeHigh, VARIANT_FALSE, {0, 40, L"B 0", L"B 40"}},
      {__LINE__, QuobelModeConstantConductance, QuobelRangeLow, VARIANT_FALSE, {0, 1, L"B 0", L"B 1"}},
      {__LINE__, QuobelModeConstantVoltage, QuobelRangeHigh, VARIANT_FALSE, {0, 80, L"B 0", L"B 80"}},
      {__LINE__, QuobelModeConstantVoltage, QuobelRangeLow, VARIANT_FALSE, {0, 8, L"B 0", L"B 8"}},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(c.line);
    Start(L"");
    SetModeAndRange(c.mode, c.range);
    // The refused probes first: a cached level equal to 14 places would spare
    // the next one its checks.
    const Edges& e = c.edges;
    const std::pair<double, const wchar_t*> probes[] = {
        {JustBelow(e.minimum), nullptr}, {JustAbove(e.maximum), nullptr}, {e.minimum, e.minimum_command},
        {e.maximum, e.maximum_command}};
    for (const auto& [level, command] : probes) {
      SCOPED_TRACE(level);
      sent().clear();
      // The reply is scripted anew for each probe, because each put_LevelB asks for the flag.
      instrument().ReplyWith(L"600W %{VARIANT_BOOL}s", c.watts600);
      Sent want = {L"MODE?", L"600W?"};
      if (command) want.push_back(command);
      EXPECT_EQ(load()->put_LevelB(level), command ? S_OK : kInvalidValue);
      EXPECT_EQ(sent(), want);
      // Drops the error a refused probe leaves, so it cannot show up in a later check.
      TakeThreadError();
    }
  }
}

// Every ranged property at both ends of its range, which go out, and just
// outside, which are refused while range checking is on and sent without it.
TEST_F(ModelCommandsTest, RangedPropertiesAcceptTheirLimitsAndRefuseJustOutside) {
  using Put = HRESULT (IQuobel::*)(double);
  // put points at a real-valued setter, so one loop drives five different properties.
  struct Row {
    int line;
    Put put;
    Edges edges;
  };
  const Row rows[] = {
      {__LINE__, &IQuobel::put_Dropout_Voltage, {0, 80, L"DROP 0", L"DROP 80"}},
      {__LINE__, &IQuobel::put_TransientFrequency, {0.01, 10000, L"FREQ 0.01", L"FREQ 10000"}},
      {__LINE__, &IQuobel::put_TransientDutyCycle, {1, 99, L"DUTY 1", L"DUTY 99"}},
      {__LINE__, &IQuobel::put_VoltageLimit, {0, 80, L"VLIM 0", L"VLIM 80"}},
      {__LINE__, &IQuobel::put_CurrentLimit, {0, 80, L"ILIM 0", L"ILIM 80"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const Edges& e = r.edges;
    // With the cache off, the same value written again would still go out; here it makes sure
    // minimum and maximum each send their own command.
    Start(L"Cache=false");
    EXPECT_EQ((load()->*r.put)(e.minimum), S_OK);
    EXPECT_EQ((load()->*r.put)(e.maximum), S_OK);
    EXPECT_EQ(sent(), (Sent{e.minimum_command, e.maximum_command}));
    sent().clear();
    // Range checks run before anything is sent, which is why the list stays empty.
    EXPECT_EQ((load()->*r.put)(JustBelow(e.minimum)), kInvalidValue);
    EXPECT_EQ((load()->*r.put)(JustAbove(e.maximum)), kInvalidValue);
    EXPECT_TRUE(sent().empty());
    TakeThreadError();
    // With range checking off, the probe just above the limit is no longer refused.
    ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->put_RangeCheck(VARIANT_FALSE), S_OK);
    EXPECT_EQ((load()->*r.put)(JustAbove(e.maximum)), S_OK);
    EXPECT_EQ(sent(), Sent{e.maximum_command});  // 15 digits print it as the limit
  }
}

TEST_F(ModelCommandsTest, LevelIsNotSentWhenANestedReadFails) {
  Start(L"");
  // The cached mode alone is not enough: a level write still asks MODE?.
  ASSERT_EQ(load()->put_OperatingMode(QuobelModeConstantCurrent), S_OK);
  sent().clear();
  instrument().text_replies[L"MODE?"] = L"MODE X";  // QueryMode fails
  // The failed mode read ends the write before the 600W? query and before the level goes out.
  EXPECT_EQ(load()->put_LevelB(1.0), kUnexpectedResponse);
  EXPECT_EQ(sent(), Sent{L"MODE?"});
}

TEST_F(ModelCommandsTest, ConfigureRangeIsRefusedInPowerModeAndTheCacheForgetsIt) {
  // Power mode has no range choice here, so the driver refuses a range before sending anything.
  Start(L"");
  ASSERT_EQ(load()->put_OperatingMode(QuobelModeConstantPower), S_OK);
  sent().clear();
  EXPECT_EQ(load()->ConfigureRange(QuobelRangeLow), kInvalidValue);
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Invalid value (QuobelModeConstantPower) for method ConfigureRange, parameter Range.");
  EXPECT_TRUE(sent().empty());
  QuobelRangeEnum range = QuobelRangeLow;
  // The cache still answers High, the range it held before, because a refused range is never
  // stored.
  EXPECT_EQ(load()->get_OperatingRange(&range), S_OK);
  EXPECT_EQ(range, QuobelRangeHigh);  // the refused range is not claimed
  ASSERT_EQ(load()->put_OperatingMode(QuobelModeConstantCurrent), S_OK);
  sent().clear();
  EXPECT_EQ(load()->ConfigureRange(QuobelRangeLow), S_OK);
  // In current mode the same call goes out, with Low sent as RANGE 1.
  EXPECT_EQ(sent(), Sent{L"RANGE 1"});
}

TEST_F(ModelCommandsTest, FailedModeChangeLeavesNoClaimInTheCache) {
  Start(L"Cache=false");
  // Keys in results name a transport call; while set, that call returns the given code, and here
  // the mode write fails.
  instrument().results["WriteStringNoPoll"] = MakeHResult(0x80044214);
  EXPECT_EQ(load()->ConfigureMode(QuobelModeConstantResistance), MakeHResult(0x80044214));
  instrument().results.clear();
  // Simulation reads state the driver kept; its defaults are Current for the mode and 0 for
  // LevelA, so finding those shows the failed change left nothing behind.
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
  // With status queries on, a write is followed by *ESR?, and a set error bit in the reply turns
  // the write's result into kInstrumentError.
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
  // put_InputEnabled sends its command with no *ESR? after it, even with status queries on.
  EXPECT_EQ(load()->put_InputEnabled(VARIANT_TRUE), S_OK);  // no poll on this path
  EXPECT_EQ(sent(), Sent{L"INP 1"});
}

TEST_F(ModelCommandsTest, UtilityCommands) {
  Start(L"");
  IIviDriverUtility* utility = q_.Get();
  // The next number query answers 1, which SelfTest turns into a result of 1 and the text
  // "Selftest failed".
  instrument().number_reply = 1;
  LONG result = 0;
  CBstr message;
  EXPECT_EQ(utility->SelfTest(&result, &message), S_OK);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(message.View(), L"Selftest failed");
  // Disable resets the instrument with "*RST;*OPC?" and waits for its reply.
  EXPECT_EQ(utility->Disable(), S_OK);
  LONG code = -1;
  EXPECT_EQ(utility->ErrorQuery(&code, &message), S_OK);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(message.View(), L"Instrument error 5.");
  // When the EER? read fails, ErrorQuery returns kUnexpectedResponse but still writes 0 and "No
  // error." into its outputs.
  instrument().results["QueryfNoPoll"] = E_FAIL;
  EXPECT_EQ(utility->ErrorQuery(&code, &message), kUnexpectedResponse);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message.View(), L"No error.");
  EXPECT_EQ(sent(), (Sent{L"*TST?", L"*RST;*OPC?", L"EER?", L"EER?"}));
  sent().clear();
  // Turning status queries on first clears the status with *CLS, then reads it once with *ESR?.
  ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->put_QueryInstrumentStatus(VARIANT_TRUE), S_OK);
  EXPECT_EQ(sent(), (Sent{L"*CLS", L"*ESR?"}));
}

TEST_F(ModelCommandsTest, ErrorQueryAnswersTheErrorRegister) {
  Start(L"");
  struct Row {
    LONG register_value;
    const wchar_t* message;
  };
  // Zero reads as "No error."; any other value, negative ones too, is printed as a number after
  // "Instrument error".
  const Row rows[] = {{0, L"No error."}, {5, L"Instrument error 5."}, {-113, L"Instrument error -113."}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.register_value);
    instrument().error_register = r.register_value;
    LONG code = -1;
    // message starts as "old", so the check shows ErrorQuery always replaces it.
    CBstr message(L"old");
    EXPECT_EQ(static_cast<IIviDriverUtility*>(q_.Get())->ErrorQuery(&code, &message), S_OK);
    EXPECT_EQ(code, r.register_value);
    EXPECT_EQ(message.View(), r.message);
  }
}

TEST_F(ModelCommandsTest, DisableForgetsTheCachedStateAlsoWhenItsResetFails) {
  // Each run starts anew; the second makes the *RST;*OPC? reply fail through the QueryNumberNoPoll
  // call.
  for (HRESULT reset : {S_OK, E_FAIL}) {
    SCOPED_TRACE(reset);
    Start(L"");
    ASSERT_EQ(load()->put_TransientFrequency(100.0), S_OK);
    instrument().results["QueryNumberNoPoll"] = reset;
    // Disable returns whatever the reset returned.
    EXPECT_EQ(static_cast<IIviDriverUtility*>(q_.Get())->Disable(), reset);
    instrument().results.clear();
    // Sending FREQ 100 again means the cache was emptied even when the reset failed; an unchanged
    // cached value would have been skipped.
    EXPECT_EQ(load()->put_TransientFrequency(100.0), S_OK);
    EXPECT_EQ(sent(), (Sent{L"FREQ 100", L"*RST;*OPC?", L"FREQ 100"}));
  }
}

TEST_F(ModelCommandsTest, CachedWriteAboveFortyFiveSkipsAValueEqualToFourteenPlaces) {
  Start(L"");
  // 50.000000000000007 and 50.000000000000014 both round to 50.00000000000001 at 14 decimal
  // places, so the second write is skipped. 50.00000000000002 differs there and goes out.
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
  // NaN and the infinities are refused even with range checking off, both when talking to the
  // instrument and when simulating; in the second run nothing reaches the simulated state.
  for (const wchar_t* options : {L"RangeCheck=false, Cache=false", L"RangeCheck=false, Simulate=true"}) {
    Start(options);
    for (const Row& r : rows) {
      for (const auto& [value, text] : values) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(options) + L" " + r.method + L" " + text));
        EXPECT_EQ((load()->*r.put)(value), kInvalidValue);
        // The value is printed as nan, inf or -inf. The parameter name depends on the method:
        // "val" for the properties, "SlewRate" for ConfigureSlewRate.
        EXPECT_EQ(TakeThreadError().description, L"Quobel: Invalid value (" + std::wstring(text) + L") for method " +
                                                     r.method + L", parameter " + r.parameter + L".");
      }
    }
    // Nothing goes out for a refused value, and in simulation nothing is sent at all.
    EXPECT_TRUE(sent().empty());
  }
  // Nothing was stored while simulating: the simulated defaults still answer.
  double level = -1;
  // The last Start was the simulated one, so these reads answer from its defaults: LevelB 0 and
  // VoltageLimit 10.
  EXPECT_EQ(load()->get_LevelB(&level), S_OK);
  EXPECT_EQ(level, 0.0);
  EXPECT_EQ(load()->get_VoltageLimit(&level), S_OK);
  EXPECT_EQ(level, 10.0);
}

TEST_F(ModelCommandsTest, ConfigureRangeReturnsAFailedModeReadAndSendsNothing) {
  Start(L"Cache=false");
  // The scripted mode reply returns kUnexpectedResponse without filling in a value, so
  // ConfigureRange's mode read fails.
  instrument().formatted_replies.push_back({L"MODE %{QuobelModeEnum}s", [](va_list*) {}, kUnexpectedResponse});
  EXPECT_EQ(load()->ConfigureRange(QuobelRangeLow), kUnexpectedResponse);
  // Only the mode query was sent; no RANGE command follows a failed read.
  EXPECT_EQ(sent(), Sent{L"MODE?"});
  // Turning the cache on lets the read below show what the driver kept.
  ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->put_Cache(VARIANT_TRUE), S_OK);
  QuobelRangeEnum range = QuobelRangeLow;
  EXPECT_EQ(load()->get_OperatingRange(&range), S_OK);
  EXPECT_EQ(range, QuobelRangeHigh);  // the range that was not set is not claimed
}
