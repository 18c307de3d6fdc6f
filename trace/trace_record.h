// CMethodTrace: the trace record of one COM call, made on the entry's stack.
// While the trace log is Writing when the call begins, the record writes its
// entry part at once: the "Method" element with "Name", "Interface",
// "StartTime" (local "h:m:s:ms"), "Thread" and "Timestamp" (monotonic
// nanoseconds), and a "Parameter" per In or InOut record. End writes the exit
// part: a "Parameter" per Out or InOut record, "HRESULT" with "Value"
// ("0x%08X") and, for a failure with error information on the thread, its
// description as "Message" (the information stays for the caller), then
// "Execution" with "ExecutionTime" in seconds ("%e"), and ends "Method".
// Calls made inside the call nest their records in it; a top-level record
// goes to the listeners once the file has it.
//
// Nothing is written while no log exists, the log is not Writing, or the log
// is handing a record to its listeners (a listener's own calls leave no
// record). Whatever was written, End honours a close request of the log.
// Nothing here throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "contracts/call_context.h"
#include "trace/trace_clock.h"
#include "trace/trace_parameter.h"
#include "trace/trace_start_waiter.h"
#include "platform/com_types.h"

class CTraceLog;

class CMethodTrace final : private ITraceStartWaiter {
 public:
  // When the entry part is written: at once, or, for the call that starts
  // tracing (Initialize), when the log starts its file during the call, with
  // the start time and timestamp of the call's entry.
  enum class Begin { AtEntry, WhenTracingStarts };
  // Records past this many are not traced.
  static constexpr size_t kMaxParameters = 25;

  // `log` may be null; `method` must outlive the record.
  CMethodTrace(CTraceLog* log, const CMethodDescriptor& method, std::initializer_list<CTraceParameter> parameters,
               Begin begin = Begin::AtEntry) noexcept;
  // Ends with E_UNEXPECTED when End was not called.
  ~CMethodTrace();
  CMethodTrace(const CMethodTrace&) = delete;
  CMethodTrace& operator=(const CMethodTrace&) = delete;

  // One more parameter record; an In record added after the entry part was
  // written is not traced.
  void AddParameter(const CTraceParameter& parameter) noexcept;
  // Writes the exit part with the call's result, checks the file's size and
  // honours a close request. Only the first call counts.
  void End(HRESULT result) noexcept;

 private:
  void TakeStart();
  // Writes the entry part: at once, or when the log's start tells a waiting record.
  void Enter() noexcept;
  void TracingStarted() noexcept override { Enter(); }
  void WriteEntry();
  void WriteExit(HRESULT result);
  void WriteParameters(bool entry);

  CTraceLog* log_;
  const CMethodDescriptor* method_;
  std::array<CTraceParameter, kMaxParameters> parameters_;
  size_t parameter_count_ = 0;
  uint64_t start_nanoseconds_ = 0;
  TraceLocalTime start_time_;
  uint32_t thread_ = 0;
  uint64_t generation_ = 0;  // the log's file that holds the entry part
  bool entered_ = false;
  bool waiting_ = false;
  bool ended_ = false;
};
