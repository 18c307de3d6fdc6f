#include "blocked_thread.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <utility>

namespace {

// The scheduler state of a thread of this process ('R' running, 'S' asleep,
// 'D' asleep uninterruptibly ...), or 0 once the thread is gone. The command
// name in parentheses may hold spaces, so the state is read after the last ')'.
char ThreadState(pid_t thread_id) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread_id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

}  // namespace

CBlockedThread::CBlockedThread(std::function<void()> call)
    : thread_([this, call = std::move(call)] {
        thread_id_ = gettid();
        call();
        finished_ = true;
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
      const char state = ThreadState(id);
      if (state == 'S' || state == 'D') return !finished_;
    }
    std::this_thread::yield();
  }
  return false;
}
