// CBeforeNextSendOrPoll: runs a test's action on the calling thread just
// before that thread's next send(2) or poll(2), the calls with which the
// component sends and waits, so that a test puts an event (input arriving, a
// Close) at an exact point of an operation instead of racing it. This test
// program defines send and poll itself, ahead of the C library's, and passes
// every call on.
#pragma once

#include <atomic>
#include <functional>

class CBeforeNextSendOrPoll {
 public:
  // Arms the action for the calling thread; it runs at most once.
  explicit CBeforeNextSendOrPoll(std::function<void()> action);
  ~CBeforeNextSendOrPoll();  // disarms
  CBeforeNextSendOrPoll(const CBeforeNextSendOrPoll&) = delete;
  CBeforeNextSendOrPoll& operator=(const CBeforeNextSendOrPoll&) = delete;

  bool Ran() const { return ran_.load(); }

  // Called by send and poll: runs the calling thread's armed action, if any.
  static void BeforeCall();

 private:
  std::function<void()> action_;
  std::atomic<bool> ran_{false};
};
