#include "ivicshared/disposable_lock.h"

bool CDisposableLock::Abandon(Owner self) {
  if (owner_.load() == self) owner_.store(nullptr);
  return false;
}

bool CDisposableLock::AcquireWaiting(Owner self) {
  {
    std::unique_lock<std::mutex> guard(mutex_);
    // Counted before the next attempt, so a release that misses this waiter
    // has already freed the lock for that attempt.
    waiters_.fetch_add(1);
    released_.wait(guard, [&] { return disposed_.load() || TryTake(self); });
    waiters_.fetch_sub(1);
  }
  if (disposed_.load()) return Abandon(self);
  depth_ = 1;
  return true;
}

void CDisposableLock::WakeWaiter() {
  // Taking the mutex waits until a counted waiter is asleep in its wait.
  { std::lock_guard<std::mutex> guard(mutex_); }
  released_.notify_one();
}

void CDisposableLock::Dispose() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    disposed_.store(true);
  }
  released_.notify_all();
}
