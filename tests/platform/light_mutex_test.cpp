// The light mutex: exclusion between threads, and a lock taken while the
// process had one thread that still holds off the threads started after it.
#include "platform/light_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "blocked_thread.h"

namespace {

TEST(LightMutex, ExcludesOtherThreadsUnderContention) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  CLightMutex mutex;
  long counter = 0;  // guarded by the mutex alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard<CLightMutex> guard(mutex);
        const long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

// Locked and unlocked without atomic operations while the process has one
// thread: the hold must still keep out the first thread started under it,
// and the unlock must wake that thread. Runs in a new process, which starts
// with one thread.
TEST(LightMutex, LockTakenBeforeTheFirstThreadHoldsItOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto handover = [] {
    CLightMutex mutex;
    mutex.lock();
    CBlockedThread waiter([&] {
      mutex.lock();
      mutex.unlock();
    });
    if (!waiter.IsBlocked()) std::_Exit(2);
    mutex.unlock();
    if (!waiter.WaitUntilFinished()) std::_Exit(3);  // never woken
    waiter.Join();
    std::_Exit(0);
  };
  EXPECT_EXIT(handover(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
