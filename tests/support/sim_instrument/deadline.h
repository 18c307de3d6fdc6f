// Bounded waits of the simulated instrument, its helper and its tests.
#pragma once

#include <chrono>

using SteadyClock = std::chrono::steady_clock;

// The milliseconds left until `deadline`, rounded up, so a poll that waits
// them does not wake just before it; 0 once it has passed.
inline int MillisecondsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}
