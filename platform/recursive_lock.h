// The per-object lock: recursive for its owning thread, so an operation may call
// back into the object's own interfaces while holding it. Taken on every COM
// entry, so the uncontended path is a light mutex and a word for the owner.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/light_mutex.h"

class CRecursiveLock {
 public:
  void Lock() {
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread stores its own id here, so seeing it means it holds the lock.
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    mutex_.lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }
  void Unlock() {
    if (--depth_ != 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }
  // BasicLockable, for std::lock_guard and std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 private:
  CLightMutex mutex_;
  std::atomic<std::thread::id> owner_{};
  unsigned depth_ = 0;  // changed only by the owner
};
