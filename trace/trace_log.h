// CTraceLog: the driver's method trace. It keeps the trace settings of the
// DRIVERSETUP items, opens and names the XML trace file, writes its header,
// its stylesheet link and its root element "TraceRecords", keeps the file's
// size in check, ends the file on request, and hands each finished top-level
// record to the trace listeners. The records themselves (CMethodTrace,
// trace_record.h) write through the log; the log calls back only the records
// that wait for its start, as ITraceStartWaiter.
//
// States: Writing (records are written), Idle (none; the file is closed or was
// left open by a switch-off), SizeLimit (none; the file grew past
// TraceSizeMax, or a write to it failed, and it stays open). The file on disk
// is well formed after its header and after every finished top-level record,
// even if the process dies then: it ends with the end tags that closing it
// would write, and the next record is written over them. A failed or short
// write cuts the file back to its last finished record. Closing the file ends
// every open element, whether the close comes from Close, from a new start
// while an old file is open, or from the destruction of the log.
//
// Used under the driver object's lock; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contracts/i_trace_settings_sink.h"
#include "trace/trace_clock.h"
#include "trace/trace_element_writer.h"
#include "trace/trace_file.h"
#include "trace/trace_listeners.h"
#include "trace/trace_parameter.h"
#include "trace/trace_start_waiter.h"

class CTraceLog final : public ITraceSettingsSink {
 public:
  enum class State { Writing, Idle, SizeLimit };

  explicit CTraceLog(ITraceClock& clock = SystemTraceClock());
  ~CTraceLog();
  CTraceLog(const CTraceLog&) = delete;
  CTraceLog& operator=(const CTraceLog&) = delete;

  // DRIVERSETUP items. Trace=false switches tracing off; a file being written
  // stays open (Idle) until it is next closed. The others only set values
  // that the next start and the next records read.
  HRESULT SetTrace(bool on) override;
  HRESULT SetTraceName(std::wstring_view name) override;
  HRESULT SetTraceSizeMax(LONG bytes) override;
  HRESULT SetTraceArray(bool on) override;
  HRESULT SetTraceArraySizeMax(LONG elements) override;
  HRESULT SetTraceSaveInterval(LONG minutes) override;
  HRESULT SetTraceTransform(std::wstring_view stylesheet) override;

  // The start of tracing by Initialize, with the driver's identifier. While
  // Writing: E_UNEXPECTED and nothing changes. Otherwise a file left open
  // ends and closes first; then, while Trace is on, the listeners of the
  // trace-listener category replace the old ones (a failed listing is the
  // result) and a new file is started (TraceName, else "<identifier>_<local
  // time>.xml", in the current directory; the name shows the earlier file
  // whole until the new one holds its header (CTraceFile::OpenReplacing); a
  // failure to create it or to write its header is the result and leaves the
  // log Idle; `refusal`, when given, receives its description, which names
  // the file and says why). While Trace is off the
  // listeners are released and nothing is started. A record waiting for the
  // start (AddWaitingRecord) is told as soon as the file is started. Only a
  // relative TraceName or the default name reads the current directory.
  HRESULT StartTracing(std::wstring_view identifier, std::wstring* refusal = nullptr);
  // The file ends when the record of the call in progress ends (or, with no
  // record in progress, when the next one ends): Close asks for this, and so
  // does an Initialize that fails after tracing started.
  void RequestClose() { close_request_ = true; }
  bool HasCloseRequest() const { return close_request_; }
  // Ends every open element, closes the file, clears the close request; Idle.
  HRESULT CloseFile();
  // Once TraceSaveInterval whole minutes have passed since the last check (the
  // first time at once): moves the file to the disk and, when it is larger
  // than TraceSizeMax bytes, switches Writing to SizeLimit (E_UNEXPECTED
  // while Trace is off or Idle). Runs after every written record.
  HRESULT CheckSaveInterval();

  State GetState() const { return state_; }
  bool IsTraceOn() const { return trace_; }
  bool HasFile() const { return file_ != nullptr; }
  // The path of the open file, or empty.
  std::string FilePath() const { return file_ ? file_->Path() : std::string(); }
  size_t ListenerCount() const { return listeners_.Count(); }

  // The records' side: what a record reads and writes through the log.
  bool CanWriteRecords() const { return state_ == State::Writing && file_ && !sending_; }
  bool IsSending() const { return sending_; }
  bool IsCurrentFile(uint64_t generation) const { return file_ && generation == generation_; }
  uint64_t FileGeneration() const { return generation_; }
  ITraceClock& Clock() { return clock_; }
  CTraceElementWriter& Writer() { return writer_; }
  TraceArrayLimits ArrayLimits() const { return {trace_array_, trace_array_size_max_}; }
  void BeginRecordElement();
  void EndRecordElement();
  // A record that waits for the next start, until it is told or removed.
  void AddWaitingRecord(ITraceStartWaiter* record) { waiting_.push_back(record); }
  void RemoveWaitingRecord(ITraceStartWaiter* record);

 private:
  HRESULT Start(std::wstring* refusal);
  // Names the file and puts it there with `start`; `folder` is the current
  // directory when the name needs it, `current` the result of reading it,
  // `path` receives the file's path as far as it was made.
  TraceFileResult OpenFile(const std::string& folder, const TraceFileResult& current, const TraceFileStart& start,
                           std::string* path, std::unique_ptr<CTraceFile>* file);
  // "<identifier>: Cannot open the trace file "<file>": <reason>."
  std::wstring DescribeRefusal(const std::string& path, std::string_view reason) const;
  // Where the TraceTransform stylesheet would stand; `folder` is the current
  // directory, or empty when the name did not need it.
  std::optional<std::string> LinkedStylesheet(const std::string& folder) const;
  // Puts the header into the writer: the declaration, the link to `sheet`
  // when that file exists, and the root element, left open.
  void WriteHeader(const std::optional<std::string>& sheet);
  // Hands the written text to the file; only where no record is open. The
  // failure of the file's write, when it failed.
  TraceFileResult Drain();
  void SendToListeners(const std::string& record);

  ITraceClock& clock_;
  const uint32_t process_id_;
  std::wstring identifier_;
  // Settings.
  bool trace_ = false;
  std::wstring trace_name_;
  int32_t trace_size_max_ = 1000000;
  bool trace_array_ = false;
  int32_t trace_array_size_max_ = 10;
  int32_t trace_save_interval_ = 1;
  std::wstring trace_transform_;
  // State.
  State state_ = State::Idle;
  bool close_request_ = false;
  std::optional<uint64_t> last_check_;  // monotonic nanoseconds
  std::unique_ptr<CTraceFile> file_;
  uint64_t generation_ = 0;  // counts the files opened
  CTraceElementWriter writer_;
  bool capturing_ = false;  // a top-level record is being written for the listeners
  size_t capture_start_ = 0;
  bool sending_ = false;
  std::vector<ITraceStartWaiter*> waiting_;
  CTraceListeners listeners_;
};
