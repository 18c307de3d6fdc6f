// Simulating driver objects used through their COM interfaces from several
// threads: objects of their own on each thread, and one object shared, whose
// calls run whole and whose failures leave their error on the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "quobel_test_support.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 40;
constexpr HRESULT kInvalidValue = MakeHResult(0x80047010);

// Runs body(thread index) on kThreads threads and waits for all of them.
void OnThreads(const std::function<void(int)>& body) {
  std::vector<std::thread> running;
  for (int index = 0; index < kThreads; ++index) running.emplace_back(body, index);
  for (std::thread& thread : running) thread.join();
}

ComPtr<Quobel> NewSimulatingQuobel() {
  ComPtr<Quobel> q = NewQuobel();
  CBstr resource(L"x"), options(L"Simulate=true");
  EXPECT_EQ(static_cast<IIviDriver*>(q.Get())->Initialize(resource.Get(), 0, 0, options.Get()), S_OK);
  return q;
}

// The voltage limit that thread `index` writes: each thread its own.
double LimitOf(int index) { return 20.0 + index; }

TEST(DriverThreads, EachThreadDrivesAnObjectOfItsOwn) {
  std::atomic<int> wrong{0};
  OnThreads([&](int index) {
    ComPtr<Quobel> q = NewSimulatingQuobel();
    IQuobel* load = q.Get();
    for (int round = 0; round < kRounds; ++round) {
      double limit = 0;
      double volts = 0;
      if (load->put_VoltageLimit(LimitOf(index)) != S_OK) ++wrong;
      if (load->get_VoltageLimit(&limit) != S_OK || limit != LimitOf(index)) ++wrong;
      if (load->ConfigureMode(QuobelModeConstantVoltage) != S_OK) ++wrong;
      if (load->MeasureVoltage(&volts) != S_OK) ++wrong;
      if (static_cast<IIviDriverUtility*>(q.Get())->Reset() != S_OK) ++wrong;
    }
    if (static_cast<IIviDriver*>(q.Get())->Close() != S_OK) ++wrong;
  });
  EXPECT_EQ(wrong, 0);
}

// Every thread writes its own limit and reads one of the limits written; a
// level write (which reads the operating mode inside its call) and mode
// changes run beside them; a refused write leaves its error on the thread
// that made it, never on another.
TEST(DriverThreads, OneObjectServesThreadsOneWholeCallAtATime) {
  ComPtr<Quobel> q = NewSimulatingQuobel();
  IQuobel* load = q.Get();
  std::atomic<int> wrong{0};
  OnThreads([&](int index) {
    for (int round = 0; round < kRounds; ++round) {
      double limit = 0;
      QuobelModeEnum mode{};
      if (load->put_VoltageLimit(LimitOf(index)) != S_OK) ++wrong;
      if (load->get_VoltageLimit(&limit) != S_OK || limit < LimitOf(0) || limit > LimitOf(kThreads - 1)) ++wrong;
      if (load->ConfigureMode(index % 2 ? QuobelModeConstantVoltage : QuobelModeConstantCurrent) != S_OK) ++wrong;
      if (load->QueryMode(&mode) != S_OK ||
          (mode != QuobelModeConstantVoltage && mode != QuobelModeConstantCurrent)) {
        ++wrong;
      }
      if (load->put_LevelA(0.5) != S_OK) ++wrong;
      if (TakeThreadError().present) ++wrong;
      if (load->put_TransientDutyCycle(-1.0) != kInvalidValue) ++wrong;
      if (TakeThreadError().description.empty()) ++wrong;
    }
  });
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(q->HasCallContext());
  EXPECT_EQ(static_cast<IIviDriver*>(q.Get())->Close(), S_OK);
}

}  // namespace
