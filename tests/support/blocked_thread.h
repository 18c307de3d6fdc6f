// CBlockedThread: runs one call that is meant to block on another thread and
// lets the test wait until it really does, without guessing a time. The
// thread counts as blocked once the kernel reports it asleep while the call
// has not returned; a call that returns at once is seen as finished instead,
// so a check that it is held off cannot pass merely because the thread was
// slow to start.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CBlockedThread {
 public:
  explicit CBlockedThread(std::function<void()> call);
  ~CBlockedThread();  // joins
  CBlockedThread(const CBlockedThread&) = delete;
  CBlockedThread& operator=(const CBlockedThread&) = delete;

  // Waits (ten seconds at most) until the call is asleep or has returned;
  // true while it is asleep in the call.
  bool IsBlocked();
  bool Finished() const { return finished_.load(); }
  // Waits (ten seconds at most) until the call has returned; true then.
  bool WaitUntilFinished();
  void Join();

 private:
  std::atomic<pid_t> thread_id_{0};
  std::atomic<bool> finished_{false};
  std::mutex finish_mutex_;
  std::condition_variable finish_signal_;
  std::thread thread_;
};
