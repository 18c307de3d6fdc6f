// Several threads querying one instrument over loopback through one session:
// each asks a different question with a known answer, so a reply that reached
// the wrong thread shows as a wrong value or a failed parse.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "registered_modules.h"
#include "sim_instrument_process.h"
#include "vqQuobel.h"

namespace {

TEST(LoopbackThreadsTest, EveryReplyReachesTheThreadThatAsked) {
  CRegisteredModules modules{CRegisteredModules::Modules::kVisaComAndDriver};
  ASSERT_EQ(modules.error(), "");
  CSimInstrumentProcess sim;
  ASSERT_TRUE(sim.Start()) << sim.error();
  ViSession vi = 0;
  // Caching is turned off in the options, so the attribute read below is meant to reach the
  // simulated instrument each time rather than return a value kept by the driver.
  ASSERT_EQ(vqQuobel_InitWithOptions(sim.TcpResourceName().c_str(), VI_FALSE, VI_FALSE, "Cache=false", &vi),
            VI_SUCCESS);
  ASSERT_EQ(vqQuobel_ConfigureMode(vi, VQQUOBEL_VAL_MODE_CONSTANT_CURRENT), VI_SUCCESS);
  ASSERT_EQ(vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, 30.0), VI_SUCCESS);
  // The expected range and voltage are read once, before any thread starts, so each thread
  // compares against an answer that was not itself produced while other threads were running.
  ViInt32 range = -1;
  ViReal64 volts = -1;
  ASSERT_EQ(vqQuobel_QueryRange(vi, &range), VI_SUCCESS);
  ASSERT_EQ(vqQuobel_MeasureVoltage(vi, &volts), VI_SUCCESS);

  constexpr int kRounds = 20;
  std::atomic<int> wrong{0};
  // Each question index picks one query with a fixed expected answer. A failed status or a
  // different value both count in wrong, which is atomic because all four threads increment it.
  const auto ask = [&](int question) {
    for (int round = 0; round < kRounds; ++round) {
      ViInt32 number = -1;
      ViReal64 real = -1;
      switch (question) {
        case 0:
          if (vqQuobel_QueryMode(vi, &number) != VI_SUCCESS || number != VQQUOBEL_VAL_MODE_CONSTANT_CURRENT) ++wrong;
          break;
        case 1:
          if (vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, &real) != VI_SUCCESS || real != 30.0) {
            ++wrong;
          }
          break;
        case 2:
          if (vqQuobel_QueryRange(vi, &number) != VI_SUCCESS || number != range) ++wrong;
          break;
        // Question 3, the voltage measurement, is compared by exact equality with the reading
        // taken before the threads started.
        default:
          if (vqQuobel_MeasureVoltage(vi, &real) != VI_SUCCESS || real != volts) ++wrong;
          break;
      }
    }
  };
  std::vector<std::thread> threads;
  // One thread per question, 0 to 3, so the four different queries run at once on the same
  // session.
  for (int question = 0; question < 4; ++question) threads.emplace_back(ask, question);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
}

}  // namespace
