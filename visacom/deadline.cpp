#include "visacom/deadline.h"

#include <algorithm>
#include <climits>

#include "visa_com.h"

namespace visacom {

CDeadline CDeadline::After(LONG timeout_ms) {
  CDeadline deadline;
  if (timeout_ms == VISA_TIMEOUT_INFINITE) return deadline;
  deadline.infinite_ = false;
  // The cast reads a negative timeout other than infinite as a very large unsigned count of
  // milliseconds.
  deadline.at_ = Clock::now() + std::chrono::milliseconds(static_cast<ULONG>(timeout_ms));
  return deadline;
}

int CDeadline::PollMilliseconds() const {
  if (infinite_) return -1;
  // Rounding up keeps a remainder such as 0.3 ms as 1, so poll does not return while time is still
  // left.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

}  // namespace visacom
