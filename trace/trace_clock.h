// The clock and the identities that the method trace records: monotonic
// nanoseconds for timestamps and execution times, the local time for start
// times and default file names, and the ids of the calling thread and the
// process. Tests put in a clock of their own so that records are exact.
#pragma once

#include <cstdint>

#include "platform/system_clock.h"

using TraceLocalTime = LocalDateTime;

struct ITraceClock {
  // Nanoseconds of a clock that never goes back.
  virtual uint64_t MonotonicNanoseconds() = 0;
  virtual TraceLocalTime LocalTime() = 0;
  virtual uint32_t ThreadId() = 0;
  virtual uint32_t ProcessId() = 0;

 protected:
  ~ITraceClock() = default;
};

// The system's clock and ids (platform/system_clock.h); one for the process.
ITraceClock& SystemTraceClock();
