// The lock of one session: recursive for its holder, and able to end. Ending
// it wakes every thread waiting for it, which then fails instead of taking a
// lock that no longer guards a session.
//
// Every IVI-C call takes and releases the lock of its session, so an
// uncontended take or release is inline and one atomic operation (none while
// the process has a single thread); only waiting goes through the mutex and
// the condition.
#pragma once

#include <sys/single_threaded.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CDisposableLock {
 public:
  // Takes one hold for the calling thread, waiting while another thread holds
  // the lock. False when the lock has ended, before or during the wait.
  bool Acquire() {
    const Owner self = Self();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return !disposed_.load();
    }
    if (!TryTake(self)) return AcquireWaiting(self);
    if (disposed_.load()) return Abandon(self);
    depth_ = 1;
    return true;
  }

  // Releases one hold of the calling thread. False when it holds none.
  bool Release() {
    if (disposed_.load() || owner_.load(std::memory_order_relaxed) != Self() || depth_ == 0) {
      return false;
    }
    if (--depth_ != 0) return true;
    if (OnlyThread()) {
      owner_.store(nullptr, std::memory_order_relaxed);
      return true;
    }
    owner_.store(nullptr);
    if (waiters_.load() != 0) WakeWaiter();
    return true;
  }

  // Ends the lock: holds are dropped and every waiter wakes and fails.
  void Dispose();

 private:
  // A thread's mark: its thread pointer, unique among running threads (the
  // value of pthread_self), read without a call.
  using Owner = const void*;
  static Owner Self() { return __builtin_thread_pointer(); }

  // True while the process has one thread. Nothing can then race a take or a
  // release, nor wait, so plain loads and stores do, as in the C library's
  // own locks; a thread started later sees every store made before its start.
  static bool OnlyThread() { return __libc_single_threaded != 0; }

  bool TryTake(Owner self) {
    Owner none = nullptr;
    if (OnlyThread()) {
      if (owner_.load(std::memory_order_relaxed) != none) return false;
      owner_.store(self, std::memory_order_relaxed);
      return true;
    }
    return owner_.compare_exchange_strong(none, self);
  }
  bool AcquireWaiting(Owner self);
  // Gives up a lock taken, or a wait woken, after its end; false.
  bool Abandon(Owner self);
  void WakeWaiter();

  std::atomic<Owner> owner_{nullptr};
  uint32_t depth_ = 0;  // read and written by the owner only
  std::atomic<bool> disposed_{false};
  std::atomic<uint32_t> waiters_{0};
  std::mutex mutex_;
  std::condition_variable released_;
};
