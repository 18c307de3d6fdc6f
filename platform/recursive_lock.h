// The per-object lock: recursive for its owning thread, so an operation may call
// back into the object's own interfaces while holding it.
#pragma once

#include <mutex>

class CRecursiveLock {
 public:
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  // BasicLockable, for std::lock_guard and std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 private:
  std::recursive_mutex mutex_;
};
