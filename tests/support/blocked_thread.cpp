/*
 * Runs one call on its own thread, started in the constructor. The thread first publishes its
 * kernel thread id, then runs the call, then sets `finished_` under the mutex and notifies.
 * IsBlocked polls the state letter TaskState gives for that id until the thread is asleep or done.
 * WaitUntilFinished waits on the condition variable, and the destructor joins.
 */
#include "blocked_thread.h"

#include <unistd.h>

#include <chrono>
#include <utility>

#include "task_state.h"

CBlockedThread::CBlockedThread(std::function<void()> call)
    : thread_([this, call = std::move(call)] {
        // Published before the call so IsBlocked can look up the thread's state; 0 means the
        // thread has not started yet.
        thread_id_ = gettid();
        call();
        {
          // Setting the flag under the mutex keeps the predicate in WaitUntilFinished from missing
          // the notification.
          std::lock_guard<std::mutex> hold(finish_mutex_);
          finished_ = true;
        }
        finish_signal_.notify_all();
      }) {}

CBlockedThread::~CBlockedThread() { Join(); }

void CBlockedThread::Join() {
  if (thread_.joinable()) thread_.join();
}

bool CBlockedThread::IsBlocked() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (finished_) return false;
    const pid_t id = thread_id_;
    if (id != 0) {
      const char state = TaskState(id);
      // 'S' and 'D' are the sleeping states. `finished_` is checked again because the call may
      // have returned after the state was read.
      if (state == 'S' || state == 'D') return !finished_;
    }
    std::this_thread::yield();
  }
  return false;
}

bool CBlockedThread::WaitUntilFinished() {
  std::unique_lock<std::mutex> hold(finish_mutex_);
  return finish_signal_.wait_for(hold, std::chrono::seconds(10), [this] { return finished_.load(); });
}
