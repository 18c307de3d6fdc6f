/*
 * Forwards each trace clock query to the platform's clock and id functions through one stateless
 * adapter.
 */
#include "trace/trace_clock.h"

namespace {

class CSystemTraceClock final : public ITraceClock {
 public:
  uint64_t MonotonicNanoseconds() override { return MonotonicClockNanoseconds(); }
  TraceLocalTime LocalTime() override { return LocalClockTime(); }
  uint32_t ThreadId() override { return CurrentThreadId(); }
  uint32_t ProcessId() override { return CurrentProcessId(); }
};

}  // namespace

ITraceClock& SystemTraceClock() {
  // Built once, on the first call; every caller shares this one object.
  static CSystemTraceClock clock;
  return clock;
}
