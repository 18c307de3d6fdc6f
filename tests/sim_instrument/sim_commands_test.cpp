// The simulated load's command language: identity, settings, reset, status
// registers and measurements, over a loopback connection.
#include <cmath>
#include <string>

#include "sim_fixture_support.h"

namespace {

// One row of the settings table; `line` is the row's own source line, passed to SCOPED_TRACE so a
// failed expectation names the row that failed.
struct SettingCase {
  int line;
  const char* set;  // a command as the driver formats it
  const char* query;
  const char* reply;    // the reply after `set`
  const char* initial;  // the reply after *RST
};

// Each row's reply is how the simulator reads the setting back. "B +3" comes back as "B 3", and
// "mode v" comes back as "MODE V", so the keyword and the mode letter are accepted in lower case
// and answered in upper case. MODE sits last, so in the setting test its side effects on the input
// and the levels reach no earlier row.
const SettingCase kSettings[] = {
    {__LINE__, "INP 0", "INP?", "INP 0", "INP 1"},
    {__LINE__, "DROP 2.5", "DROP?", "DROP 2.5", "DROP 0"},
    {__LINE__, "SLOW 0", "SLOW?", "SLOW 0", "SLOW 1"},
    {__LINE__, "FREQ 100", "FREQ?", "FREQ 100", "FREQ 0.01"},
    {__LINE__, "DUTY 99", "DUTY?", "DUTY 99", "DUTY 1"},
    {__LINE__, "VLIM 12.5", "VLIM?", "VLIM 12.5", "VLIM 10"},
    {__LINE__, "ILIM 1e-07", "ILIM?", "ILIM 1e-07", "ILIM 10"},
    {__LINE__, "LVLSEL E", "LVLSEL?", "LVLSEL E", "LVLSEL A"},
    {__LINE__, "600W 0", "600W?", "600W 0", "600W 1"},
    {__LINE__, "RANGE 1", "RANGE?", "RANGE 1", "RANGE 0"},
    {__LINE__, "A 7.25", "A?", "A 7.25", "A 0"},
    {__LINE__, "B +3", "B?", "B 3", "B 0"},
    {__LINE__, "SLEW 0.1", "SLEW?", "SLEW 0.1", "SLEW 10000"},
    {__LINE__, "mode v", "MODE?", "MODE V", "MODE C"},
};

// SIM:TST sets the result that *TST? reports. *RST leaves it at -131072 rather than 0, and the
// value lies outside the signed 16-bit range.
TEST_F(SimInstrumentTest, AnswersItsIdentity) {
  StartSim();
  EXPECT_EQ(Ask("*IDN?"), "Vandrel,QuobelP,SIM000001,1.0");
  EXPECT_EQ(Ask("*TST?"), "0");
  EXPECT_EQ(Ask("SIM:TST -131072;*TST?"), "-131072");
  EXPECT_EQ(Ask("*RST;*TST?"), "-131072");
}

TEST_F(SimInstrumentTest, KeepsWhatEachSettingCommandSets) {
  StartSim();
  for (const SettingCase& c : kSettings) {
    SCOPED_TRACE(c.line);
    // Setting commands give no reply, so nothing is read here and the next Ask reads only the
    // query's line.
    ASSERT_TRUE(client().Send(std::string(c.set) + "\n"));
    EXPECT_EQ(Ask(c.query), c.reply);
  }
  // An empty event status register shows that no row raised a command error.
  EXPECT_EQ(Ask("*ESR?"), "0");
}

TEST_F(SimInstrumentTest, ResetRestoresThePowerOnState) {
  StartSim();
  for (const SettingCase& c : kSettings) ASSERT_TRUE(client().Send(std::string(c.set) + "\n"));
  // Every setting was sent unread; waiting for the reply to *OPC? orders the queries after the
  // reset.
  EXPECT_EQ(Ask("*RST;*OPC?"), "1");
  for (const SettingCase& c : kSettings) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Ask(c.query), c.initial);
  }
}

TEST_F(SimInstrumentTest, ModeChangeSwitchesInputOffAndResetsLevels) {
  StartSim();
  // Several commands joined by ';' come back as one reply line joined the same way. Switching to
  // mode P turns INP, 600W and RANGE off and moves both levels to 400.
  EXPECT_EQ(Ask("INP 1;600W 1;RANGE 1;A 5;B 6;MODE P;INP?;600W?;RANGE?;A?;B?"), "INP 0;600W 0;RANGE 0;A 400;B 400");
  EXPECT_EQ(Ask("MODE R;A?;B?"), "A 0;B 0");
}

// `esr` is the event status register as *ESR? reports it after `message`. Value 32 is the command
// error bit in every row except the one that writes 4 directly.
struct StatusCase {
  int line;
  const char* message;  // sent before "*ESR?"
  const char* reply;    // its own reply, or null when it has none
  const char* esr;
};

TEST_F(SimInstrumentTest, EventStatusRegisterShowsCommandErrorsUntilRead) {
  // The SIM:REG ITR rows place 32768 and -32769 just outside the signed 16-bit range, so both are
  // rejected. SIM:TST refuses 1e12 but accepts 65536. A newline starts a new message, so in the
  // last row *CLS does run after the error.
  const StatusCase cases[] = {
      {__LINE__, "*OPC?", "1", "0"},
      {__LINE__, "VLIM?", "VLIM 10", "0"},
      {__LINE__, "BOGUS 1", nullptr, "32"},
      {__LINE__, "MODE X", nullptr, "32"},
      {__LINE__, "DROP abc", nullptr, "32"},
      {__LINE__, "DROP nan", nullptr, "32"},
      {__LINE__, "INP 2", nullptr, "32"},
      {__LINE__, "VLIM? 3", nullptr, "32"},
      {__LINE__, "VLIM", nullptr, "32"},
      {__LINE__, "*IDN? now", nullptr, "32"},
      {__LINE__, "*RST now", nullptr, "32"},
      {__LINE__, "SIM:FAULT LOUD", nullptr, "32"},
      {__LINE__, "SIM:LIST? -1", nullptr, "32"},
      {__LINE__, "SIM:BLOCK? 99999999", nullptr, "32"},
      {__LINE__, "SIM:REG XYZ 4", nullptr, "32"},
      {__LINE__, "SIM:REG ESR 4", nullptr, "4"},
      {__LINE__, "SIM:REG ITR 32768", nullptr, "32"},
      {__LINE__, "SIM:REG ITR -32769", nullptr, "32"},
      {__LINE__, "SIM:TST 1000000000000", nullptr, "32"},
      {__LINE__, "SIM:TST", nullptr, "32"},
      {__LINE__, "SIM:TST 65536", nullptr, "0"},
      // An error ends its message: the *CLS behind it never runs.
      {__LINE__, "*OPC?;BOGUS;*CLS", "1", "32"},
      {__LINE__, "BOGUS\n*CLS", nullptr, "0"},
  };
  StartSim();
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(client().Send(std::string(c.message) + "\n"));
    if (c.reply != nullptr) {
      // A row with a reply must have that line consumed first; otherwise the *ESR? below would
      // read it.
      EXPECT_EQ(client().ReadUntil("\r\n"), std::string(c.reply) + "\r\n");
    }
    EXPECT_EQ(Ask("*ESR?"), c.esr);
    EXPECT_EQ(Ask("*ESR?"), "0") << "reading clears the register";
  }
}

TEST_F(SimInstrumentTest, ErrorAndInputRegistersAnswerWhatWasSet) {
  StartSim();
  EXPECT_EQ(Ask("EER?;ITR?;ISR?"), "0;0;0");
  // SIM:REG writes each register directly; the reads that follow show which registers a read
  // clears.
  ASSERT_TRUE(client().Send("SIM:REG EER 5;SIM:REG ITR 3;SIM:REG ISR 9\n"));
  EXPECT_EQ(Ask("EER?;ITR?;ISR?"), "5;3;9");
  EXPECT_EQ(Ask("EER?;ITR?;ISR?"), "0;0;9") << "the state register is not cleared by a read";
  ASSERT_TRUE(client().Send("SIM:REG ITR -32768;SIM:REG ISR -1\n"));
  EXPECT_EQ(Ask("ITR?;ISR?"), "-32768;-1") << "registers hold signed 16-bit values";
  // *CLS clears the error register as well as the event status register.
  ASSERT_TRUE(client().Send("SIM:REG EER 5;SIM:REG ESR 32;*CLS\n"));
  EXPECT_EQ(Ask("EER?;*ESR?"), "0;0");
}

TEST_F(SimInstrumentTest, OverlongMessageIsDroppedAsACommandError) {
  StartSim();
  // 3u << 20 is 3,145,728 bytes in a single message. The simulator drops it, sets bit 32, and
  // still answers *OPC? after it.
  ASSERT_TRUE(client().Send(std::string(3u << 20, 'A') + "\n"));
  EXPECT_EQ(Ask("*ESR?"), "32");
  EXPECT_EQ(Ask("*OPC?"), "1");
}

struct MeasureCase {
  int line;
  const char* setup;
  // The load sits behind a 10 V source with 0.1 ohm in series, so the terminal voltage is 10 - 0.1
  // * current.
  double current;  // amperes drawn from the 10 V source behind 0.1 ohm
};

TEST_F(SimInstrumentTest, MeasuresWhatTheSettingsDraw) {
  // Mode R with A 1.9 gives 10 / (1.9 + 0.1) = 5 A. Mode G with 1 S gives 10 / 1.1. Mode V at 9.5
  // V gives (10 - 9.5) / 0.1 = 5 A. In mode P, 160 W means (10 - 0.1 I) I = 160, whose roots are
  // 20 A and 80 A; the row expects the smaller one.
  const MeasureCase cases[] = {
      {__LINE__, "*RST", 0.0},
      {__LINE__, "MODE C;INP 1;A 5", 5.0},
      {__LINE__, "MODE C;INP 1;A 5;B 2;LVLSEL B", 2.0},
      {__LINE__, "MODE C;A 5", 0.0},  // input off
      {__LINE__, "MODE C;INP 1;A 5;ILIM 2", 2.0},
      {__LINE__, "MODE R;INP 1;A 1.9", 5.0},
      {__LINE__, "MODE G;INP 1;A 1", 10.0 / 1.1},
      {__LINE__, "MODE V;INP 1;A 9.5", 5.0},
      {__LINE__, "ILIM 0;MODE P;INP 1;A 160", 20.0},  // 0.1 I^2 - 10 I + 160 = 0
  };
  StartSim();
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case begins with *RST, so no setting carries over from the case before.
    ASSERT_TRUE(client().Send(std::string("*RST;") + c.setup + "\n"));
    const double current = std::stod(Ask("I?"));
    const double voltage = std::stod(Ask("V?"));
    EXPECT_NEAR(current, c.current, 1e-9);
    // The voltage is checked against the same series-resistance model rather than against a stored
    // value.
    EXPECT_NEAR(voltage, 10.0 - 0.1 * c.current, 1e-9);
  }
}

}  // namespace
