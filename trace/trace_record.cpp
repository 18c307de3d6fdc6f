/*
 * Implements CMethodTrace, the record that writes one call's entry and exit parts to the trace
 * log. The constructor stores the parameter records and then takes one of two paths. It either
 * stamps the start and writes the entry at once, or, for Begin::WhenTracingStarts while the log
 * cannot write yet, stamps the start and registers with the log so that TracingStarted writes the
 * entry later. End, or the destructor with E_UNEXPECTED, writes the exit part only when the entry
 * went into the log's current file, and then closes the file if the log asked for it. Each writing
 * path catches exceptions, so a failed record is dropped instead of reaching the traced call.
 */
#include "trace/trace_record.h"

#include <cstdio>
#include <optional>
#include <string>

#include "trace/trace_log.h"
#include "trace/trace_value.h"
#include "platform/error_info.h"

namespace {

std::string StartTimeText(const TraceLocalTime& time) {
  char text[48];
  // Fields are unpadded: 09:05:03.007 shows as "9:5:3:7".
  std::snprintf(text, sizeof text, "%d:%d:%d:%d", time.hour, time.minute, time.second, time.millisecond);
  return text;
}

std::string ResultText(HRESULT result) {
  char text[16];
  // The HRESULT's bits as unsigned hex, so E_FAIL shows as 0x80004005.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(result));
  return text;
}

// The description of the thread's error information, which stays in place.
std::optional<std::wstring> ThreadErrorDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return std::nullopt;
  // GetErrorInfo takes the thread's error object away, so it is put back at once to leave it for
  // the traced call's caller.
  SetErrorInfo(0, info.Get());
  CBstr description;
  if (FAILED(info->GetDescription(&description))) return std::nullopt;
  return description.Str();
}

}  // namespace

CMethodTrace::CMethodTrace(CTraceLog* log, const CMethodDescriptor& method,
                           std::initializer_list<CTraceParameter> parameters, Begin begin) noexcept
    : log_(log), method_(&method) {
  for (const CTraceParameter& parameter : parameters) AddParameter(parameter);
  // While the log hands a record to its listeners, no record of their calls is kept, so nothing
  // nests into the record being sent.
  if (!log_ || log_->IsSending()) return;
  try {
    if (log_->CanWriteRecords()) {
      TakeStart();
      Enter();
    } else if (begin == Begin::WhenTracingStarts) {
      TakeStart();
      log_->AddWaitingRecord(this);
      waiting_ = true;
    }
  } catch (...) {  // a record that cannot be kept is left out
  }
}

CMethodTrace::~CMethodTrace() { End(E_UNEXPECTED); }

void CMethodTrace::AddParameter(const CTraceParameter& parameter) noexcept {
  // Records beyond kMaxParameters are dropped without notice.
  if (parameter_count_ < kMaxParameters) parameters_[parameter_count_++] = parameter;
}

void CMethodTrace::TakeStart() {
  ITraceClock& clock = log_->Clock();
  start_nanoseconds_ = clock.MonotonicNanoseconds();
  start_time_ = clock.LocalTime();
  thread_ = clock.ThreadId();
}

void CMethodTrace::WriteParameters(bool entry) {
  const TraceArrayLimits limits = log_->ArrayLimits();
  for (size_t i = 0; i < parameter_count_; ++i) {
    const TraceDirection direction = parameters_[i].direction;
    // InOut is written in both parts, In only on entry and Out only on exit.
    const bool wanted = direction == TraceDirection::InOut || (direction == TraceDirection::In) == entry;
    if (wanted) WriteTraceParameter(log_->Writer(), parameters_[i], limits);
  }
}

void CMethodTrace::Enter() noexcept {
  // Cleared first, so End no longer calls RemoveWaitingRecord once the entry has been attempted.
  waiting_ = false;
  try {
    WriteEntry();
  } catch (...) {  // out of memory: the file still ends well formed when it closes
  }
}

void CMethodTrace::WriteEntry() {
  CTraceElementWriter& writer = log_->Writer();
  log_->BeginRecordElement();
  writer.WriteAttribute("Name", method_->MethodName());
  writer.WriteAttribute("Interface", method_->InterfaceName());
  writer.WriteAttribute("StartTime", StartTimeText(start_time_));
  writer.WriteAttribute("Thread", TraceDecimal(thread_));
  writer.WriteAttribute("Timestamp", TraceDecimal(start_nanoseconds_));
  WriteParameters(true);
  // The generation is taken only after a complete entry, so End writes the exit part only into
  // that same file and never into a file started in between.
  generation_ = log_->FileGeneration();
  entered_ = true;
}

void CMethodTrace::WriteExit(HRESULT result) {
  CTraceElementWriter& writer = log_->Writer();
  WriteParameters(false);
  writer.BeginElement("HRESULT");
  writer.WriteAttribute("Value", ResultText(result));
  if (FAILED(result)) {
    if (const std::optional<std::wstring> message = ThreadErrorDescription()) writer.WriteAttribute("Message", *message);
  }
  writer.EndElement();
  // Monotonic nanoseconds are shown as seconds: 1500000 ns gives 1.500000e-03.
  const uint64_t elapsed = log_->Clock().MonotonicNanoseconds() - start_nanoseconds_;
  writer.BeginElement("Execution");
  writer.WriteAttribute("ExecutionTime", TraceScientific(static_cast<double>(elapsed) / 1e9));
  writer.EndElement();
  log_->EndRecordElement();
}

void CMethodTrace::End(HRESULT result) noexcept {
  // ended_ makes the destructor's call a no-op after an explicit End.
  if (ended_ || !log_) return;
  ended_ = true;
  try {
    if (waiting_) log_->RemoveWaitingRecord(this);
    if (entered_ && log_->IsCurrentFile(generation_)) {
      WriteExit(result);
      // The close request below is honoured whatever the check finds.
      (void)log_->CheckSaveInterval();
    }
  } catch (...) {  // the file ends well formed when it is closed
  }
  // Outside the try, so a close request is honoured even when writing threw or no entry was
  // written.
  if (log_->HasCloseRequest()) log_->CloseFile();
}
