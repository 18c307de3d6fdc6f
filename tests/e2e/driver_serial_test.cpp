// The driver over the serial path: the simulated load's pseudo-terminal opened
// as "ASRL<path>::INSTR".
#include "sim_driver_support.h"

namespace {

using DriverSerialTest = SimDriverTest;

// options.pty makes the simulated load use a pseudo-terminal, whose path forms the ASRL resource.
// Cache=false makes get_VoltageLimit send VLIM? rather than return the value it set.
TEST_F(DriverSerialTest, InitializeQueriesAndCloseOverThePseudoTerminal) {
  SimInstrumentOptions options;
  options.pty = true;
  StartSim(options);
  const std::wstring resource = L"ASRL" + Wide(sim_.pty_path()) + L"::INSTR";
  ASSERT_EQ(Init(resource, true, true, L"Cache=false"), S_OK) << testing::PrintToString(TakeThreadError().description);
  EXPECT_EQ(Received(), "*IDN?\n*RST;*OPC?\n");
  EXPECT_EQ(load()->put_VoltageLimit(12.5), S_OK);
  double volts = 0;
  EXPECT_EQ(load()->get_VoltageLimit(&volts), S_OK);
  EXPECT_EQ(volts, 12.5);
  EXPECT_EQ(load()->MeasureVoltage(&volts), S_OK);
  EXPECT_EQ(volts, 10.0);
  EXPECT_EQ(Received(), "VLIM 12.5\nVLIM?\nV?\n");
  EXPECT_EQ(load()->Close(), S_OK);
}

}  // namespace
