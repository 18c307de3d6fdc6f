// The lock of one session: recursive for its holder, and able to end. Ending
// it wakes every thread waiting for it, which then fails instead of taking a
// lock that no longer guards a session.
//
// Every IVI-C call takes and releases the lock of its session, so an
// uncontended take or release is one atomic operation; only waiting goes
// through the mutex and the condition.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CDisposableLock {
 public:
  // Takes one hold for the calling thread, waiting while another thread holds
  // the lock. False when the lock has ended, before or during the wait.
  bool Acquire();
  // Releases one hold of the calling thread. False when it holds none.
  bool Release();
  // Ends the lock: holds are dropped and every waiter wakes and fails.
  void Dispose();

 private:
  bool TryTake(std::thread::id self);

  std::atomic<std::thread::id> owner_{};
  uint32_t depth_ = 0;  // read and written by the owner only
  std::atomic<bool> disposed_{false};
  std::atomic<uint32_t> waiters_{0};
  std::mutex mutex_;
  std::condition_variable released_;
};
