// The end of a wait given as a VISA timeout in milliseconds: 0 is at once,
// VISA_TIMEOUT_INFINITE never, any other value is read as unsigned.
#pragma once

#include <chrono>

#include "platform/com_types.h"

namespace visacom {

class CDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  static CDeadline After(LONG timeout_ms);
  static CDeadline Never() { return CDeadline(); }

  bool Infinite() const { return infinite_; }
  bool Passed() const { return !infinite_ && Clock::now() >= at_; }
  // What is left, for poll(): -1 without limit, 0 once passed.
  int PollMilliseconds() const;
  Clock::time_point At() const { return at_; }

 private:
  CDeadline() = default;
  bool infinite_ = true;
  Clock::time_point at_{};
};

}  // namespace visacom
