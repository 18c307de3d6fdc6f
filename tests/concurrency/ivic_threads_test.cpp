// One session shared by several threads, sessions of their own on several
// threads, and init and close racing calls on other sessions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "registered_modules.h"
#include "vqQuobel.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 25;

// Runs body(thread index) on kThreads threads and waits for all of them.
void OnThreads(const std::function<void(int)>& body, int threads = kThreads) {
  std::vector<std::thread> running;
  for (int i = 0; i < threads; ++i) running.emplace_back(body, i);
  for (auto& thread : running) thread.join();
}

class IviThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(modules_.error(), ""); }

  static ViSession OpenSimulated() {
    ViSession vi = 0;
    EXPECT_EQ(vqQuobel_InitWithOptions("TCPIP::192.168.1.50::5025::SOCKET", VI_FALSE, VI_FALSE, "Simulate=true", &vi),
              VI_SUCCESS);
    return vi;
  }

  CRegisteredModules modules_{CRegisteredModules::Modules::kVisaComAndDriver};
};

// Every thread resets, writes its own limit inside LockSession and reads it
// back: the lock keeps the three whole, and the other calls, none of which
// touches the limit, interleave freely.
TEST_F(IviThreadsTest, OneSessionServesSeveralThreads) {
  const ViSession vi = OpenSimulated();
  OnThreads([&](int index) {
    const ViReal64 mine = 40.0 + index;
    for (int round = 0; round < kRounds; ++round) {
      ViBoolean has_lock = VI_FALSE;
      ViReal64 limit = 0;
      ViBoolean cache = VI_FALSE;
      EXPECT_EQ(vqQuobel_LockSession(vi, &has_lock), VI_SUCCESS);
      EXPECT_EQ(has_lock, VI_TRUE);
      EXPECT_EQ(vqQuobel_reset(vi), VI_SUCCESS);
      EXPECT_EQ(vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, mine), VI_SUCCESS);
      EXPECT_EQ(vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, &limit), VI_SUCCESS);
      EXPECT_EQ(limit, mine);
      EXPECT_EQ(vqQuobel_UnlockSession(vi, &has_lock), VI_SUCCESS);
      EXPECT_EQ(has_lock, VI_FALSE);
      EXPECT_EQ(vqQuobel_GetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_CACHE, &cache), VI_SUCCESS);
      EXPECT_EQ(vqQuobel_ConfigureMode(vi, VQQUOBEL_VAL_MODE_CONSTANT_CURRENT), VI_SUCCESS);
      // A refused write leaves an error that any thread may read and clear.
      (void)vqQuobel_SetAttributeViString(vi, "", VQQUOBEL_ATTR_DRIVER_SETUP, "x");
      ViStatus code = 0;
      ViChar text[256];
      EXPECT_GE(vqQuobel_GetError(vi, &code, sizeof text, text), 0);
    }
  });
  EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
}

TEST_F(IviThreadsTest, EachThreadOpensUsesAndClosesItsOwnSessions) {
  std::atomic<int> failures{0};
  OnThreads([&](int index) {
    for (int round = 0; round < 5; ++round) {
      const ViSession vi = OpenSimulated();
      ViReal64 limit = 0;
      if (vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, 20.0 + index) != VI_SUCCESS) ++failures;
      if (vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, &limit) != VI_SUCCESS) ++failures;
      if (limit != 20.0 + index) ++failures;
      if (vqQuobel_close(vi) != VI_SUCCESS) ++failures;
    }
  });
  EXPECT_EQ(failures.load(), 0);
}

// Sessions come and go on some threads while others keep using a session of
// their own: the session table changes under their calls without touching them.
TEST_F(IviThreadsTest, InitAndCloseRaceCallsOnOtherSessions) {
  const ViSession steady = OpenSimulated();
  std::atomic<int> failures{0};
  OnThreads([&](int index) {
    for (int round = 0; round < kRounds; ++round) {
      if (index % 2 == 0) {
        const ViSession passing = OpenSimulated();
        if (vqQuobel_close(passing) != VI_SUCCESS) ++failures;
        // A closed handle stays refused, even while new sessions are made.
        if (vqQuobel_reset(passing) != VQQUOBEL_ERROR_INVALID_SESSION_HANDLE) ++failures;
      } else {
        ViReal64 limit = 0;
        if (vqQuobel_GetAttributeViReal64(steady, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, &limit) != VI_SUCCESS) ++failures;
        if (vqQuobel_ConfigureMode(steady, VQQUOBEL_VAL_MODE_CONSTANT_CURRENT) != VI_SUCCESS) ++failures;
      }
    }
  });
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(vqQuobel_close(steady), VI_SUCCESS);
}

// Closing a session while other threads call it: every call runs whole
// before the close, or answers the closed handle after it; none meets a
// driver half closed.
TEST_F(IviThreadsTest, CloseWhileOtherThreadsCallTheSession) {
  constexpr int kSessions = 8;
  const std::function<ViStatus(ViSession)> calls[] = {
      [](ViSession vi) {
        ViReal64 limit = 0;
        return vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, &limit);
      },
      [](ViSession vi) { return vqQuobel_ConfigureMode(vi, VQQUOBEL_VAL_MODE_CONSTANT_CURRENT); },
      vqQuobel_reset,
      [](ViSession vi) {
        ViStatus code = 0;
        ViChar text[256];
        return vqQuobel_GetError(vi, &code, sizeof text, text);
      },
  };
  for (int session = 0; session < kSessions; ++session) {
    const ViSession vi = OpenSimulated();
    std::atomic<int> answered{0};
    OnThreads([&](int index) {
      if (index == 0) {
        // Closes once the callers are under way, so that the close lands
        // among their calls.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answered < kThreads && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
        return;
      }
      for (int round = 0; round < kRounds; ++round) {
        const ViStatus status = calls[(index + round) % std::size(calls)](vi);
        ++answered;
        if (status == VQQUOBEL_ERROR_INVALID_SESSION_HANDLE) break;
        EXPECT_EQ(status, VI_SUCCESS) << std::hex << status;
      }
    });
  }
}

}  // namespace
