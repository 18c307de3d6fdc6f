// The example program as a user or a script runs it: its exit status says
// whether every step succeeded, so a failing step fails the run.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "child_run_support.h"
#include "registered_modules.h"
#include "sim_client_support.h"
#include "sim_instrument_process.h"

namespace {

constexpr auto kExampleLimit = std::chrono::seconds(120);

// The line the example prints for a failed step: the step, padded to its
// column, then the status and the text.
std::string FailureLine(const std::string& step) {
  return "\n" + step + std::string(30 - step.size(), ' ') + " failed (0x";
}

TEST(QuobelExampleTest, ExitsNonZeroWhenAnyStepFails) {
  CRegisteredModules modules(CRegisteredModules::Modules::kVisaComAndDriver);
  ASSERT_EQ(modules.error(), "");
  struct Case {
    int line;
    std::string garbled;  // the setting up of the load: the queries whose replies are garbled
    int exit_status;
    std::string failed_step;  // empty: none
  };
  const Case cases[] = {
      {__LINE__, "", 0, ""},
      {__LINE__, "SIM:GARBLE V?", 1, "Measure voltage"},
      {__LINE__, "SIM:GARBLE I?", 1, "Measure current"},
      {__LINE__, "SIM:GARBLE V?;SIM:GARBLE I?", 1, "Measure voltage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CSimInstrumentProcess sim;
    ASSERT_TRUE(sim.Start()) << sim.error();
    if (!c.garbled.empty()) {
      CSimClient client = CSimClient::ConnectTcp(sim.port());
      EXPECT_EQ(client.Query(c.garbled + ";*ESR?"), "0") << "the load took the set-up";
    }
    const ChildRun run = RunChild({VQ_EXAMPLE_PROGRAM, sim.TcpResourceName()}, "", kExampleLimit);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.exit_status, c.exit_status) << run.out << run.err;
    EXPECT_NE(run.out.find("\nClose"), std::string::npos) << "every step runs: " << run.out;
    if (c.failed_step.empty()) {
      EXPECT_EQ(run.out.find(" failed (0x"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(run.out.find(FailureLine(c.failed_step)), std::string::npos) << run.out;
    }
  }
}

}  // namespace
