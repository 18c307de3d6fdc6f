#include "ivicshared/disposable_lock.h"

bool CDisposableLock::TryTake(std::thread::id self) {
  std::thread::id none;
  return owner_.compare_exchange_strong(none, self);
}

bool CDisposableLock::Acquire() {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load() == self) {
    ++depth_;
    return !disposed_.load();
  }
  if (!TryTake(self)) {
    std::unique_lock<std::mutex> guard(mutex_);
    // Counted before the next attempt, so a release that misses this waiter
    // has already freed the lock for that attempt.
    waiters_.fetch_add(1);
    released_.wait(guard, [&] { return disposed_.load() || TryTake(self); });
    waiters_.fetch_sub(1);
  }
  if (disposed_.load()) {
    // Taken, or woken, after the end: the session is gone.
    if (owner_.load() == self) owner_.store(std::thread::id());
    return false;
  }
  depth_ = 1;
  return true;
}

bool CDisposableLock::Release() {
  if (disposed_.load() || owner_.load() != std::this_thread::get_id() || depth_ == 0) return false;
  if (--depth_ != 0) return true;
  owner_.store(std::thread::id());
  if (waiters_.load() != 0) {
    // Taking the mutex waits until a counted waiter is asleep in its wait.
    { std::lock_guard<std::mutex> guard(mutex_); }
    released_.notify_one();
  }
  return true;
}

void CDisposableLock::Dispose() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    disposed_.store(true);
  }
  released_.notify_all();
}
