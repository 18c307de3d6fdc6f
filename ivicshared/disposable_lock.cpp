#include "ivicshared/disposable_lock.h"

bool CDisposableLock::Acquire() {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(mutex_);
  released_.wait(guard, [&] { return disposed_ || depth_ == 0 || owner_ == self; });
  if (disposed_) return false;
  owner_ = self;
  ++depth_;
  return true;
}

bool CDisposableLock::Release() {
  std::unique_lock<std::mutex> guard(mutex_);
  if (disposed_ || depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    guard.unlock();
    released_.notify_one();
  }
  return true;
}

void CDisposableLock::Dispose() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    disposed_ = true;
    depth_ = 0;
    owner_ = std::thread::id();
  }
  released_.notify_all();
}
