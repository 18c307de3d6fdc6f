// The system's clocks and the ids of the calling thread and of the process,
// for the method trace's records and file names.
#pragma once

#include <cstdint>

#include "platform/export.h"

// A moment of the local calendar, to the millisecond.
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Nanoseconds of a clock that never goes back.
VQ_PLATFORM_API uint64_t MonotonicClockNanoseconds();
// The local time now; the defaults above when it cannot be read.
VQ_PLATFORM_API LocalDateTime LocalClockTime();
VQ_PLATFORM_API uint32_t CurrentThreadId();
VQ_PLATFORM_API uint32_t CurrentProcessId();
