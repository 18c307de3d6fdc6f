// A mutex for short sections on hot paths, such as a lookup in the global
// interface table on every call of the C interface. Uncontended, lock and
// unlock are inline and one atomic operation each, and none while the
// process has a single thread; only waiting goes through a mutex and a
// condition. Not recursive. BasicLockable, for std::lock_guard. Header only,
// as each user keeps its instances to itself.
#pragma once

#include <sys/single_threaded.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CLightMutex {
 public:
  void lock() {
    if (OnlyThread()) {
      held_.store(true, std::memory_order_relaxed);
      return;
    }
    if (!TryTake()) LockWaiting();
  }

  void unlock() {
    if (OnlyThread()) {
      held_.store(false, std::memory_order_relaxed);
      return;
    }
    held_.store(false);
    if (waiters_.load() != 0) WakeWaiter();
  }

 private:
  // True while the process has one thread: nothing can then race a lock or
  // an unlock, nor wait, so plain stores do, as in the C library's own locks;
  // a thread started later sees every store made before its start.
  static bool OnlyThread() { return __libc_single_threaded != 0; }

  bool TryTake() {
    bool free = false;
    return held_.compare_exchange_strong(free, true);
  }
  void LockWaiting() {
    std::unique_lock<std::mutex> guard(mutex_);
    // Counted before the next attempt, so an unlock that misses this waiter
    // has already freed the lock for that attempt.
    waiters_.fetch_add(1);
    released_.wait(guard, [&] { return TryTake(); });
    waiters_.fetch_sub(1);
  }
  void WakeWaiter() {
    // Taking the mutex waits until a counted waiter is asleep in its wait.
    { std::lock_guard<std::mutex> guard(mutex_); }
    released_.notify_one();
  }

  std::atomic<bool> held_{false};
  std::atomic<uint32_t> waiters_{0};
  std::mutex mutex_;
  std::condition_variable released_;
};
