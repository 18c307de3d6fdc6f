#include "trace/trace_log.h"

#include <algorithm>
#include <utility>

#include "trace/trace_paths.h"
#include "trace/trace_xml_text.h"
#include "platform/file_io.h"
#include "platform/text_encoding.h"

namespace {

constexpr uint64_t kNanosecondsPerMinute = 60ull * 1000000000ull;

// A setting that takes any value.
template <class T>
HRESULT Assign(T* setting, T value) {
  *setting = std::move(value);
  return S_OK;
}

}  // namespace

CTraceLog::CTraceLog(ITraceClock& clock) : clock_(clock), process_id_(clock.ProcessId()) {}

CTraceLog::~CTraceLog() { CloseFile(); }

HRESULT CTraceLog::SetTrace(bool on) {
  trace_ = on;
  if (!on) state_ = State::Idle;
  return S_OK;
}

HRESULT CTraceLog::SetTraceName(std::wstring_view name) { return Assign(&trace_name_, std::wstring(name)); }
HRESULT CTraceLog::SetTraceSizeMax(LONG bytes) { return Assign(&trace_size_max_, bytes); }
HRESULT CTraceLog::SetTraceArray(bool on) { return Assign(&trace_array_, on); }
HRESULT CTraceLog::SetTraceArraySizeMax(LONG elements) { return Assign(&trace_array_size_max_, elements); }
HRESULT CTraceLog::SetTraceSaveInterval(LONG minutes) { return Assign(&trace_save_interval_, minutes); }
HRESULT CTraceLog::SetTraceTransform(std::wstring_view stylesheet) {
  return Assign(&trace_transform_, std::wstring(stylesheet));
}

HRESULT CTraceLog::StartTracing(std::wstring_view identifier, std::wstring* refusal) {
  if (state_ == State::Writing) return E_UNEXPECTED;
  identifier_.assign(identifier);
  if (file_) CloseFile();
  if (!trace_) {
    listeners_.Clear();
    return S_OK;
  }
  RETURN_IF_FAILED(listeners_.CreateFromCategory());
  return Start(refusal);
}

HRESULT CTraceLog::Start(std::wstring* refusal) {
  std::string folder;
  // Only a name relative to the current directory reads it; when it cannot
  // be read, the refusal quotes the name as it stands.
  const TraceFileResult current = IsAbsoluteTraceName(trace_name_) ? kTraceFileOk : TraceCurrentDirectory(&folder);
  // The header is made before the file is touched, so that the registry read
  // and the formatting fall in no moment of the file's start.
  const std::optional<std::string> sheet = LinkedStylesheet(folder);
  WriteHeader(sheet);
  const std::string header = writer_.TakeBuffered();
  const std::string ending = writer_.ClosingText();
  std::string path;
  std::unique_ptr<CTraceFile> file;
  const TraceFileResult opened = OpenFile(folder, current, {header, ending}, &path, &file);
  if (opened.Failed()) {
    writer_.Reset();
    if (refusal) *refusal = DescribeRefusal(path, opened.reason);
    return opened.hr;
  }
  file_ = std::move(file);
  ++generation_;
  if (sheet) trace_transform_ = WideFromUtf8(*sheet);
  state_ = State::Writing;
  // The call that started tracing (Initialize) gets its record now.
  const std::vector<ITraceStartWaiter*> waiting = std::exchange(waiting_, {});
  for (ITraceStartWaiter* record : waiting) record->TracingStarted();
  return S_OK;
}

TraceFileResult CTraceLog::OpenFile(const std::string& folder, const TraceFileResult& current,
                                    const TraceFileStart& start, std::string* path,
                                    std::unique_ptr<CTraceFile>* file) {
  const TraceLocalTime now = clock_.LocalTime();
  const auto name_for = [&](int attempt, std::string* name) {
    const TraceFileResult made = trace_name_.empty() ? DefaultTraceFileName(identifier_, now, attempt, folder, name)
                                                     : ResolveTraceFileName(trace_name_, folder, name);
    *path = *name;
    return made.Failed() ? made : current;
  };
  if (trace_name_.empty()) return CTraceFile::CreateNew(name_for, start, file);
  const TraceFileResult named = name_for(1, path);
  return named.Failed() ? named : CTraceFile::OpenReplacing(*path, start, file);
}

std::wstring CTraceLog::DescribeRefusal(const std::string& path, std::string_view reason) const {
  // A name refused before it became a path is shown as it was given.
  const std::wstring file = path.empty() ? PrintableTraceName(trace_name_) : WideFromUtf8(path);
  return identifier_ + L": Cannot open the trace file \"" + file + L"\": " + NarrowToWide(reason) + L".";
}

std::optional<std::string> CTraceLog::LinkedStylesheet(const std::string& folder) const {
  std::string current = folder;
  // A stylesheet named relative to the current directory is found only while it exists.
  if (current.empty()) (void)TraceCurrentDirectory(&current);
  return TraceStylesheetPath(trace_transform_, TraceComponentsFolder(), current);
}

void CTraceLog::WriteHeader(const std::optional<std::string>& sheet) {
  writer_.Reset();
  capturing_ = false;
  writer_.WriteRaw("<?xml version=\"1.0\"?>\r\n");
  if (sheet && IsRegularFile(*sheet)) {
    std::string link = "<?xml-stylesheet type=\"text/xsl\" href=\"";
    AppendXmlAttributeText(&link, FileUri(*sheet));
    link.append("\"?>\r\n");
    writer_.WriteRaw(link);
  }
  writer_.BeginElement("TraceRecords");
}

HRESULT CTraceLog::CloseFile() {
  if (file_) {
    try {
      writer_.EndAll();
      Drain();
    } catch (...) {  // out of memory: the file closes as far as it got
    }
    file_.reset();
  }
  writer_.Reset();
  capturing_ = false;
  close_request_ = false;
  state_ = State::Idle;
  return S_OK;
}

HRESULT CTraceLog::CheckSaveInterval() {
  if (!file_) return S_OK;
  const uint64_t now = clock_.MonotonicNanoseconds();
  if (last_check_ && static_cast<int64_t>((now - *last_check_) / kNanosecondsPerMinute) < trace_save_interval_) {
    return S_OK;
  }
  last_check_ = now;
  RETURN_IF_FAILED(file_->Flush());
  // What a record in progress has written counts too, though it is not in the file yet.
  const uint64_t size = file_->Size() + writer_.Buffered().size();
  if (static_cast<int64_t>(size) <= trace_size_max_) return S_OK;
  if (!trace_ || state_ == State::Idle) return E_UNEXPECTED;
  state_ = State::SizeLimit;
  return S_OK;
}

void CTraceLog::BeginRecordElement() {
  const bool top_level = writer_.Depth() == 1;
  writer_.BeginElement("Method");
  if (top_level) {
    capturing_ = !listeners_.Empty();
    capture_start_ = writer_.LastElementStart();
  }
}

void CTraceLog::EndRecordElement() {
  writer_.EndElement();
  if (writer_.Depth() != 1) return;  // a nested record: its caller's record goes on
  std::string record;
  if (capturing_) record = writer_.Buffered().substr(capture_start_);
  capturing_ = false;
  Drain();
  if (!record.empty()) SendToListeners(record);
}

void CTraceLog::RemoveWaitingRecord(ITraceStartWaiter* record) {
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), record), waiting_.end());
}

TraceFileResult CTraceLog::Drain() {
  if (!file_ || writer_.Buffered().empty()) return kTraceFileOk;
  // Between records the file holds the end tags that close it; a file that
  // cannot take a record takes no more, as past the size limit.
  const TraceFileResult written = file_->Append(writer_.TakeBuffered(), writer_.ClosingText());
  if (written.Failed() && state_ == State::Writing) state_ = State::SizeLimit;
  return written;
}

void CTraceLog::SendToListeners(const std::string& record) {
  if (sending_) return;
  sending_ = true;
  try {
    listeners_.Fire(process_id_, identifier_, 1, WideFromUtf8(record));
  } catch (...) {  // a listener's failure is none of the trace's
  }
  sending_ = false;
}
