/*
 * Reads the Linux clocks and ids through POSIX calls: the monotonic clock for durations, the
 * realtime clock broken into local calendar fields, and the kernel's id of the calling thread.
 */
#include "platform/system_clock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

uint64_t MonotonicClockNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // In 64 bits the nanoseconds last about 584 years.
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

LocalDateTime LocalClockTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  if (!localtime_r(&now.tv_sec, &local)) return {};
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,         local.tm_sec,      static_cast<int>(now.tv_nsec / 1000000)};
}

// The raw syscall gives the kernel's thread id.
uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }
uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }
