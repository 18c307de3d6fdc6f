#include "trace/trace_log.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_write_snapshots_support.h"
#include "kill_moments_support.h"
#include "temp_registry_support.h"
#include "trace/trace_paths.h"
#include "trace/trace_record.h"
#include "trace/trace_xml_text.h"
#include "platform/bstr.h"
#include "platform/com_runtime.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "trace_test_support.h"
#include "trace_writer_process_support.h"

namespace {

using State = CTraceLog::State;

constexpr char kHeader[] = "<?xml version=\"1.0\"?>\r\n<TraceRecords";
const CMethodDescriptor kGetLevel(GUID_NULL, L"IQuobel", L"get_LevelA");

class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override {
    folder_.ExpectTraceFilesWellFormed();
    CoUninitialize();
  }

  // One finished top-level record.
  static void Record(CTraceLog& log) {
    double level = 1.5;
    CMethodTrace trace(&log, kGetLevel, {TraceOutDouble(L"val", &level)});
    trace.End(S_OK);
  }

  // One finished top-level record that is larger than a kilobyte.
  static void LargeRecord(CTraceLog& log) {
    const CBstr text(std::wstring(2000, L'x'));
    CMethodTrace trace(&log, kGetLevel, {TraceInString(L"text", text.Get())});
    trace.End(S_OK);
  }

  // In a child process: three records, then a file-size limit that leaves
  // room for one more but not for a large one, the large one and two more;
  // the file is closed when `close`, else left as it is. SIGXFSZ, which a
  // write past the limit raises, is ignored when `ignore_signal`, else left
  // to end the process. Ends the process, with 0 when the log stopped writing
  // records at the failure.
  [[noreturn]] void WriteIntoAFileSizeLimit(bool close, bool ignore_signal) {
    signal(SIGXFSZ, ignore_signal ? SIG_IGN : SIG_DFL);
    CTraceLog log(clock_);
    log.SetTrace(true);
    log.SetTraceName(L"limited");
    if (log.StartTracing(L"Quobel") != S_OK) _exit(10);
    for (int i = 0; i < 3; ++i) Record(log);
    struct stat info {};
    rlimit limit{};
    if (stat("limited.xml", &info) != 0 || getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    limit.rlim_cur = static_cast<rlim_t>(info.st_size) + 400;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(12);
    LargeRecord(log);
    if (log.GetState() != State::SizeLimit) _exit(13);
    Record(log);
    Record(log);
    if (close) log.CloseFile();
    _exit(0);
  }

  // In a child process: starts the trace "killed", writes a record, says so
  // on `ready` and writes records without pause, a third of them spanning a page, until it
  // is killed (or 20000 records later).
  [[noreturn]] void TraceWithoutPause(int ready) {
    CTraceLog log(clock_);
    log.SetTrace(true);
    log.SetTraceName(L"killed");
    log.SetTraceSizeMax(INT32_MAX);
    if (log.StartTracing(L"Quobel") != S_OK) _exit(10);
    Record(log);  // the first record moves the file to the disk, which takes a while
    if (write(ready, "s", 1) != 1) _exit(11);
    for (int i = 0; i < 20000; ++i) i % 3 == 0 ? LargeRecord(log) : Record(log);
    _exit(0);
  }

  // Every file in the current folder is a complete trace file.
  void ExpectEveryFileComplete() const {
    for (const std::string& name : folder_.FileNames()) {
      SCOPED_TRACE(name);
      const std::string text = ReadFileBytes(name);
      EXPECT_EQ(text.rfind(kHeader, 0), 0u);
      EXPECT_TRUE(text.ends_with("</TraceRecords>\r\n") || text.ends_with("<TraceRecords/>\r\n"));
      std::string errors;
      EXPECT_TRUE(XmlDocument(text).MatchesTraceSchema(&errors)) << errors;
    }
  }

  ScopedRegistryRoot registry_;
  ScopedCurrentFolder folder_;
  FakeTraceClock clock_;
};

// Runs `body` in a child process; what it returned, or what went wrong.
std::string OutputOfChild(const std::function<std::string()>& body) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    const std::string text = body();
    _exit(write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string text;
  char chunk[512];
  pollfd readable{out[0], POLLIN, 0};
  for (ssize_t n = 1; n > 0 && poll(&readable, 1, 30000) == 1;) {
    n = read(out[0], chunk, sizeof chunk);
    if (n > 0) text.append(chunk, static_cast<size_t>(n));
  }
  close(out[0]);
  const int status = child < 0 ? -1 : WaitForChild(child, std::chrono::seconds(30));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : text + " (child status " + std::to_string(status) + ")";
}

std::string HResultText(HRESULT hr) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Becomes the user "nobody" (65534), with no supplementary groups.
bool DropToUnprivilegedUser() {
  constexpr uid_t kNobody = 65534;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() == kNobody;
}

// A file-size limit of 10 bytes, with SIGXFSZ (which a write past it raises)
// ignored or left to end the process.
bool LimitFileSizeBelowTheHeader(void (*on_signal)(int)) {
  signal(SIGXFSZ, on_signal);
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  limit.rlim_cur = 10;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
bool LimitFileSizeBelowTheHeaderIgnoringItsSignal() { return LimitFileSizeBelowTheHeader(SIG_IGN); }
bool LimitFileSizeBelowTheHeaderWithItsSignal() { return LimitFileSizeBelowTheHeader(SIG_DFL); }

// A file system of one page at "full", in a mount namespace of this process
// alone, filled up by a file.
bool FillAFileSystemAtFull() {
  if (mkdir("full", 0755) != 0 || unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount("tmpfs", "full", "tmpfs", 0, "size=4k") != 0) return false;
  const int filler = open("full/filler", O_WRONLY | O_CREAT, 0644);
  if (filler < 0) return false;
  const std::string block(4096, 'f');
  bool full = false;
  for (int i = 0; i < 16 && !full; ++i) full = write(filler, block.data(), block.size()) < 0 && errno == ENOSPC;
  close(filler);
  return full;
}

// Takes every temporary name that this process's next trace start in
// `folder` would try, as files that killed processes of its id, or someone
// else, could have left there.
bool TakeEveryTemporaryName(const std::string& folder) {
  const std::string prefix = folder + "/.trace-start-";
  CWriteFile file;
  std::string first;
  if (CWriteFile::CreateTemporary(prefix, &first, &file) != 0) return false;
  const int next = std::stoi(first.substr(first.rfind('-') + 1)) + 1;
  for (int n = next; n < next + CWriteFile::kMaxTemporaryAttempts; ++n) {
    const std::string name = prefix + std::to_string(getpid()) + "-" + std::to_string(n);
    if (CWriteFile::Open(name, CWriteFile::Creation::CreateNew, &file) != 0) return false;
  }
  return true;
}

enum class LogSetup { Idle, IdleLeftOpen, Writing, SizeLimit };
enum class Op { Start, Check, Close, SwitchOff };

// Brings a log with the setting Trace=`trace` into `setup`.
void Prepare(CTraceLog& log, LogSetup setup, bool trace, int32_t size_max) {
  log.SetTraceSaveInterval(0);
  log.SetTraceSizeMax(size_max);
  if (setup != LogSetup::Idle) {
    log.SetTrace(true);
    ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
  }
  if (setup == LogSetup::SizeLimit) {
    ASSERT_EQ(log.CheckSaveInterval(), S_OK);
  }
  if (setup == LogSetup::IdleLeftOpen) log.SetTrace(false);
  log.SetTrace(trace);
}

HRESULT Apply(CTraceLog& log, Op op) {
  switch (op) {
    case Op::Start: return log.StartTracing(L"Quobel");
    case Op::Check: return log.CheckSaveInterval();
    case Op::Close: return log.CloseFile();
    case Op::SwitchOff: return log.SetTrace(false);
  }
  return E_FAIL;
}

TEST_F(TraceLogTest, StateMachine) {
  // A file "left open" was being written when Trace was switched off. The
  // header alone is larger than a limit of 10 bytes.
  struct Row {
    int line;
    bool trace;
    LogSetup setup;
    int32_t size_max;
    Op op;
    HRESULT hr;
    State state;
    bool file_open;
    bool other_file;  // the open file is not the one before
    bool trace_after;
    size_t files;
  };
  constexpr int32_t kBig = 1000000;
  const Row rows[] = {
      {__LINE__, true, LogSetup::Idle, kBig, Op::Start, S_OK, State::Writing, true, true, true, 1},
      {__LINE__, true, LogSetup::Idle, kBig, Op::Check, S_OK, State::Idle, false, false, true, 0},
      {__LINE__, true, LogSetup::Idle, kBig, Op::Close, S_OK, State::Idle, false, false, true, 0},
      {__LINE__, true, LogSetup::Idle, kBig, Op::SwitchOff, S_OK, State::Idle, false, false, false, 0},
      {__LINE__, true, LogSetup::IdleLeftOpen, kBig, Op::Start, S_OK, State::Writing, true, true, true, 2},
      {__LINE__, true, LogSetup::IdleLeftOpen, kBig, Op::Check, S_OK, State::Idle, true, false, true, 1},
      {__LINE__, true, LogSetup::IdleLeftOpen, 10, Op::Check, E_UNEXPECTED, State::Idle, true, false, true, 1},
      {__LINE__, true, LogSetup::IdleLeftOpen, kBig, Op::Close, S_OK, State::Idle, false, false, true, 1},
      {__LINE__, true, LogSetup::IdleLeftOpen, kBig, Op::SwitchOff, S_OK, State::Idle, true, false, false, 1},
      {__LINE__, true, LogSetup::Writing, kBig, Op::Start, E_UNEXPECTED, State::Writing, true, false, true, 1},
      {__LINE__, true, LogSetup::Writing, kBig, Op::Check, S_OK, State::Writing, true, false, true, 1},
      {__LINE__, true, LogSetup::Writing, 10, Op::Check, S_OK, State::SizeLimit, true, false, true, 1},
      {__LINE__, true, LogSetup::Writing, kBig, Op::Close, S_OK, State::Idle, false, false, true, 1},
      {__LINE__, true, LogSetup::Writing, kBig, Op::SwitchOff, S_OK, State::Idle, true, false, false, 1},
      {__LINE__, true, LogSetup::SizeLimit, 10, Op::Start, S_OK, State::Writing, true, true, true, 2},
      {__LINE__, true, LogSetup::SizeLimit, 10, Op::Check, S_OK, State::SizeLimit, true, false, true, 1},
      {__LINE__, true, LogSetup::SizeLimit, 10, Op::Close, S_OK, State::Idle, false, false, true, 1},
      {__LINE__, true, LogSetup::SizeLimit, 10, Op::SwitchOff, S_OK, State::Idle, true, false, false, 1},
      {__LINE__, false, LogSetup::Idle, kBig, Op::Start, S_OK, State::Idle, false, false, false, 0},
      {__LINE__, false, LogSetup::Idle, kBig, Op::Check, S_OK, State::Idle, false, false, false, 0},
      {__LINE__, false, LogSetup::Idle, kBig, Op::Close, S_OK, State::Idle, false, false, false, 0},
      {__LINE__, false, LogSetup::Idle, kBig, Op::SwitchOff, S_OK, State::Idle, false, false, false, 0},
      {__LINE__, false, LogSetup::IdleLeftOpen, kBig, Op::Start, S_OK, State::Idle, false, false, false, 1},
      {__LINE__, false, LogSetup::IdleLeftOpen, kBig, Op::Check, S_OK, State::Idle, true, false, false, 1},
      {__LINE__, false, LogSetup::IdleLeftOpen, 10, Op::Check, E_UNEXPECTED, State::Idle, true, false, false, 1},
      {__LINE__, false, LogSetup::IdleLeftOpen, kBig, Op::Close, S_OK, State::Idle, false, false, false, 1},
      {__LINE__, false, LogSetup::IdleLeftOpen, kBig, Op::SwitchOff, S_OK, State::Idle, true, false, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    {
      CTraceLog log(clock_);
      Prepare(log, row.setup, row.trace, row.size_max);
      const std::string before = log.FilePath();
      EXPECT_EQ(Apply(log, row.op), row.hr);
      EXPECT_EQ(log.GetState(), row.state);
      EXPECT_EQ(log.HasFile(), row.file_open);
      EXPECT_EQ(log.HasFile() && log.FilePath() != before, row.other_file);
      EXPECT_EQ(log.IsTraceOn(), row.trace_after);
      EXPECT_EQ(folder_.FileNames().size(), row.files);
    }
    ExpectEveryFileComplete();
    for (const std::string& name : folder_.FileNames()) std::filesystem::remove(name);
  }
}

TEST_F(TraceLogTest, PastTheSizeLimitNothingMoreIsWrittenAndCloseStillEndsTheFile) {
  CTraceLog log(clock_);
  log.SetTrace(true);
  log.SetTraceSizeMax(1000);
  log.SetTraceSaveInterval(0);
  ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
  int written = 0;
  while (log.GetState() == State::Writing && written < 100) {
    Record(log);
    ++written;
  }
  ASSERT_EQ(log.GetState(), State::SizeLimit);
  const std::string path = log.FilePath();
  const std::string at_limit = ReadFileBytes(path);
  // The record that took the file past the limit is the last one written; the
  // file on disk already ends as a closed one.
  EXPECT_GT(at_limit.size(), 1000u + sizeof "</TraceRecords>\r\n" - 1);
  EXPECT_LE(at_limit.rfind("\t<Method"), 1000u);
  EXPECT_EQ(XmlDocument(at_limit).Number("count(/TraceRecords/Method)"), written);
  Record(log);
  Record(log);
  EXPECT_EQ(ReadFileBytes(path), at_limit);
  // Close: the next record's end honours the request, although nothing is written.
  log.RequestClose();
  Record(log);
  EXPECT_FALSE(log.HasFile());
  const std::string closed = ReadFileBytes(path);
  EXPECT_TRUE(closed.ends_with("\t</Method>\r\n</TraceRecords>\r\n"));
  EXPECT_EQ(closed, at_limit);
}

// The text of Record's record standing at `depth`, and its parts.
std::string MethodStart(size_t depth) {
  return std::string(depth, '\t') +
         "<Method Name=\"get_LevelA\" Interface=\"IQuobel\" StartTime=\"7:8:9:10\" Thread=\"4242\" "
         "Timestamp=\"1000\">\r\n";
}
std::string MethodBody(size_t depth) {
  const std::string tabs(depth, '\t');
  return tabs + "<Parameter Name=\"val\" Direction=\"Out\" Value=\"1.5\" DataType=\"Double\"/>\r\n" + tabs +
         "<HRESULT Value=\"0x00000000\"/>\r\n" + tabs + "<Execution ExecutionTime=\"0.000000e+00\"/>\r\n";
}
std::string MethodEnd(size_t depth) { return std::string(depth, '\t') + "</Method>\r\n"; }
std::string RecordText(size_t depth) { return MethodStart(depth) + MethodBody(depth + 1) + MethodEnd(depth); }

// A process may die at any moment: between records the file on disk is the
// file that closing it there would give, and closing it changes no byte.
TEST_F(TraceLogTest, BetweenRecordsTheFileOnDiskIsTheFileClosedThere) {
  const std::string head = std::string(kHeader) + ">\r\n";
  const std::string end = "</TraceRecords>\r\n";
  CTraceLog log(clock_);
  log.SetTrace(true);
  log.SetTraceName(L"run");
  auto on_disk = [] {
    const std::string text = ReadFileBytes("run.xml");
    std::string errors;
    EXPECT_TRUE(XmlDocument(text).MatchesTraceSchema(&errors)) << errors;
    return text;
  };
  {
    // Initialize's record waits for the start and is still open after it.
    double level = 1.5;
    CMethodTrace initialize(&log, kGetLevel, {TraceOutDouble(L"val", &level)}, CMethodTrace::Begin::WhenTracingStarts);
    ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
    EXPECT_EQ(on_disk(), std::string(kHeader) + "/>\r\n");
    initialize.End(S_OK);
  }
  EXPECT_EQ(on_disk(), head + RecordText(1) + end);
  Record(log);
  EXPECT_EQ(on_disk(), head + RecordText(1) + RecordText(1) + end);
  {
    // A nested record reaches the disk with the record it stands in.
    double level = 1.5;
    CMethodTrace outer(&log, kGetLevel, {TraceOutDouble(L"val", &level)});
    Record(log);
    EXPECT_EQ(on_disk(), head + RecordText(1) + RecordText(1) + end);
    outer.End(S_OK);
  }
  const std::string closed =
      head + RecordText(1) + RecordText(1) + MethodStart(1) + RecordText(2) + MethodBody(2) + MethodEnd(1) + end;
  EXPECT_EQ(on_disk(), closed);
  log.CloseFile();
  EXPECT_EQ(ReadFileBytes("run.xml"), closed);
}

// A write that fails part-way (here at the process's file-size limit) cuts the
// file back to its last record, and no record follows, although a small one
// would fit: the file is the one its last finished record left. A write past
// the limit is never made, so the process lives whether SIGXFSZ is ignored or
// not.
TEST_F(TraceLogTest, AFailedWriteCutsTheFileBackToItsLastRecordAndEndsTheRecords) {
  {
    CTraceLog log(clock_);
    log.SetTrace(true);
    log.SetTraceName(L"expected");
    ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
    for (int i = 0; i < 3; ++i) Record(log);
  }
  const std::string expected = ReadFileBytes("expected.xml");
  for (const bool close : {false, true}) {
    for (const bool ignore_signal : {true, false}) {
      SCOPED_TRACE(testing::Message() << "close " << close << ", SIGXFSZ ignored " << ignore_signal);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) WriteIntoAFileSizeLimit(close, ignore_signal);
      const int status = WaitForChild(child, std::chrono::seconds(60));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(ReadFileBytes("limited.xml"), expected);
      std::filesystem::remove("limited.xml");
    }
  }
}

// A process may be cut off after any of its write calls: the file it leaves
// parses whole and holds every record finished before that call.
TEST_F(TraceLogTest, TheFileCutAfterAnyOfItsWritesParsesWhole) {
  std::vector<std::string> taken;
  {
    CFileWriteSnapshots snapshots(folder_.Path() + "/run.xml");
    CTraceLog log(clock_);
    log.SetTrace(true);
    log.SetTraceName(L"run");
    ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
    Record(log);
    LargeRecord(log);
    {
      double level = 1.5;
      CMethodTrace outer(&log, kGetLevel, {TraceOutDouble(L"val", &level)});
      Record(log);
      outer.End(S_OK);
    }
    Record(log);
    log.CloseFile();
    taken = snapshots.Taken();
  }
  // Four records and the close: the header is in the file before it takes the name.
  ASSERT_GE(taken.size(), 5u);
  double finished = 0;
  for (size_t i = 0; i < taken.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "after write " << i + 1 << ":\n" << taken[i]);
    const XmlDocument doc(taken[i]);
    std::string errors;
    EXPECT_TRUE(doc.MatchesTraceSchema(&errors)) << errors;
    const double records = doc.Number("count(/TraceRecords/Method)");
    EXPECT_GE(records, finished);
    finished = records;
  }
  EXPECT_EQ(finished, 4);
}

// What a name showed through a start, in words: "none" (no file), "empty",
// "earlier" (the file before the start, whole), "new" (the new file with its
// header), or "other" followed by the text.
std::string ShownInWords(const std::vector<std::optional<std::string>>& shown,
                         const std::optional<std::string>& earlier) {
  const std::string started = std::string(kHeader) + "/>\r\n";
  std::string words;
  for (const std::optional<std::string>& text : shown) {
    if (!words.empty()) words += " ";
    if (!text) {
      words += "none";
    } else if (text == earlier) {
      words += "earlier";
    } else if (text->empty()) {
      words += "empty";
    } else {
      words += *text == started ? "new" : "other[" + *text + "]";
    }
  }
  return words;
}

// A process may be cut off at any step of a trace's start: its name shows the
// earlier file whole, or no file, until it shows the new file with its header.
// Only where the new file cannot be written under another name first (a
// folder without write access, every temporary name taken, a file system
// that cannot rename without replacing) is the file emptied at its name, just
// before its header.
TEST_F(TraceLogTest, AStartCutOffAtAnyStepLeavesTheEarlierFileWholeOrTheNewOne) {
  const std::string earlier_trace = std::string(kHeader) + ">\r\n" + RecordText(1) + "</TraceRecords>\r\n";
  const std::string default_name = "Quobel_2024-05-06_07-08-09.xml";
  using Renames = CFileWriteSnapshots::Renames;
  struct Row {
    int line;
    std::wstring trace_name;  // empty: the default name
    std::string watched;      // the name the new file must take
    std::optional<std::string> earlier;
    std::string occupied;  // a file that stands before the start and must stay so
    bool folder_locked;    // the trace's folder is not writable by the process
    Renames renames;
    std::string shown;
    bool temporaries_taken = false;  // every temporary name the start would try
  };
  const Row rows[] = {
      {__LINE__, L"run", "run.xml", earlier_trace, "", false, Renames::AsTheSystem, "earlier new"},
      {__LINE__, L"run", "run.xml", "not a trace, and longer than the header that replaces it", "", false,
       Renames::AsTheSystem, "earlier new"},
      {__LINE__, L"run", "run.xml", std::nullopt, "", false, Renames::AsTheSystem, "none new"},
      {__LINE__, L"", default_name, std::nullopt, "", false, Renames::AsTheSystem, "none new"},
      {__LINE__, L"", "Quobel_2024-05-06_07-08-09_2.xml", std::nullopt, default_name, false, Renames::AsTheSystem,
       "none new"},
      {__LINE__, L"locked/run", "locked/run.xml", earlier_trace, "", true, Renames::AsTheSystem,
       "earlier empty new"},
      {__LINE__, L"run", "run.xml", std::nullopt, "", false, Renames::WithoutNoReplace, "none empty new"},
      {__LINE__, L"", default_name, std::nullopt, "", false, Renames::WithoutNoReplace, "none empty new"},
      {__LINE__, L"run", "run.xml", earlier_trace, "", false, Renames::WithoutNoReplace, "earlier new"},
      {__LINE__, L"run", "run.xml", std::nullopt, "", false, Renames::AsTheSystem, "none empty new", true},
      {__LINE__, L"run", "run.xml", earlier_trace, "", false, Renames::AsTheSystem, "earlier empty new", true},
      {__LINE__, L"", default_name, std::nullopt, "", false, Renames::AsTheSystem, "none empty new", true},
      {__LINE__, L"locked/run", "locked/run.xml", earlier_trace, "", true, Renames::AsTheSystem,
       "earlier empty new", true},
  };
  // The child of a superuser drops to an unprivileged user, whom the folders must let in.
  ASSERT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(registry_.Folder().c_str(), 0755), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ASSERT_EQ(mkdir("locked", 0755), 0);
    if (row.earlier) {
      std::ofstream(row.watched) << *row.earlier;
      ASSERT_EQ(chmod(row.watched.c_str(), 0666), 0);
    }
    if (!row.occupied.empty()) std::ofstream(row.occupied) << "occupied";
    if (row.folder_locked) {
      ASSERT_EQ(chmod("locked", 0555), 0);
    }
    const std::string outcome = OutputOfChild([&] {
      const std::string folder = std::filesystem::path(folder_.Path() + "/" + row.watched).parent_path();
      if (row.temporaries_taken && !TakeEveryTemporaryName(folder)) return std::string("cannot take the names");
      if (row.folder_locked && geteuid() == 0 && !DropToUnprivilegedUser()) {
        return std::string("cannot drop the superuser's rights");
      }
      CFileWriteSnapshots snapshots(folder_.Path() + "/" + row.watched, row.renames);
      CTraceLog log(clock_);
      log.SetTrace(true);
      log.SetTraceName(row.trace_name);
      const HRESULT hr = log.StartTracing(L"Quobel");
      return HResultText(hr) + " " + ShownInWords(snapshots.Shown(), row.earlier);
    });
    EXPECT_EQ(outcome, HResultText(S_OK) + " " + row.shown);
    std::string errors;
    EXPECT_TRUE(XmlDocument(ReadFileBytes(row.watched)).MatchesTraceSchema(&errors)) << errors;
    if (!row.occupied.empty()) {
      EXPECT_EQ(ReadFileBytes(row.occupied), "occupied");
    }
    ASSERT_EQ(chmod("locked", 0755), 0);
    for (const std::string& name : folder_.FileNames()) std::filesystem::remove_all(name);
  }
}

// The file of a killed process either parses whole, or the kernel ended the
// write of its last record at a page boundary: the file is cut there, inside
// that record (the rest of the old end tag follows the cut when the boundary
// fell inside it), and everything before that record parses whole.
testing::AssertionResult WholeOrCutAtAPageInItsLastRecord(const std::string& text, bool* cut_by_kernel) {
  constexpr size_t kPage = 4096;
  constexpr std::string_view kEnd = "</TraceRecords>\r\n";
  *cut_by_kernel = false;
  std::string errors;
  if (XmlDocument(text).MatchesTraceSchema(&errors)) return testing::AssertionSuccess();
  const size_t cut = text.size() / kPage * kPage;
  const std::string_view after_cut = std::string_view(text).substr(cut);
  if (cut == 0 || !(after_cut.empty() || kEnd.ends_with(after_cut))) {
    return testing::AssertionFailure() << "cut at byte " << text.size() << ", off a page boundary: " << errors;
  }
  const std::string head = text.substr(0, cut);
  const size_t last = head.rfind("\r\n\t<Method ");
  if (last == std::string::npos || head.find(kEnd, last) != std::string::npos) {
    return testing::AssertionFailure() << "cut at a page boundary outside its last record: " << errors;
  }
  const std::string before = head.substr(0, last + 2) + std::string(kEnd);
  if (!XmlDocument(before).MatchesTraceSchema(&errors)) {
    return testing::AssertionFailure() << "the records before the cut one do not parse: " << errors;
  }
  *cut_by_kernel = true;
  return testing::AssertionSuccess();
}

TEST_F(TraceLogTest, AProcessKilledAtAnyMomentLeavesAWholeFileOrAPageCutInItsLastRecord) {
  CKillMoments moments(kKillRounds, std::chrono::microseconds(10000));
  SCOPED_TRACE(testing::Message() << "seed " << moments.Seed());
  int kernel_cuts = 0;
  while (moments.NextRound()) {
    SCOPED_TRACE(testing::Message() << "kill " << moments.Rounds());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      TraceWithoutPause(ready[1]);
    }
    close(ready[1]);
    pollfd started{ready[0], POLLIN, 0};
    char byte = 0;
    const bool tracing = poll(&started, 1, 30000) == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    // The moment of the kill is the random part of the test.
    if (tracing) moments.WaitBeforeKill();
    kill(child, SIGKILL);
    const int status = WaitForChild(child, std::chrono::seconds(30));
    ASSERT_TRUE(tracing) << "the child did not start tracing, status " << status;
    const std::string text = ReadFileBytes("killed.xml");
    std::filesystem::remove("killed.xml");
    bool cut_by_kernel = false;
    ASSERT_TRUE(WholeOrCutAtAPageInItsLastRecord(text, &cut_by_kernel));
    kernel_cuts += cut_by_kernel ? 1 : 0;
  }
  RecordProperty("kills", moments.Rounds());
  RecordProperty("kernel_cuts", kernel_cuts);
}

// A trace that cannot write its header is refused with the write's own
// failure, and leaves no file of its own: an empty file is no trace. An
// earlier file at the name stays as it was.
TEST_F(TraceLogTest, AStartThatCannotWriteItsHeaderIsRefusedAndLeavesTheNameAsItWas) {
  struct Row {
    int line;
    const char* name;
    const char* earlier;  // the file at the name before the start, if any
    bool needs_mount;
    // Run in the child before the start; false when it could not be made.
    bool (*prepare)();
    HRESULT hr;
    const char* reason;
  };
  const Row rows[] = {
      {__LINE__, "limited", nullptr, false, &LimitFileSizeBelowTheHeaderIgnoringItsSignal, kTraceFileTooLarge.hr,
       "it would pass the file-size limit"},
      {__LINE__, "limited", nullptr, false, &LimitFileSizeBelowTheHeaderWithItsSignal, kTraceFileTooLarge.hr,
       "it would pass the file-size limit"},
      {__LINE__, "limited", "an earlier file, which stays whole", false, &LimitFileSizeBelowTheHeaderWithItsSignal,
       kTraceFileTooLarge.hr, "it would pass the file-size limit"},
      {__LINE__, "full/run", nullptr, true, &FillAFileSystemAtFull, MakeHResult(0x80070070u), "the disk is full"},
  };
  std::string skipped;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    if (row.needs_mount && geteuid() != 0) {
      skipped += "only the superuser can mount a file system to fill; ";
      continue;
    }
    const std::string file = std::string(row.name) + ".xml";
    if (row.earlier) std::ofstream(file) << row.earlier;
    const std::string outcome = OutputOfChild([&] {
      if (!row.prepare()) return std::string("cannot prepare");
      CTraceLog log(clock_);
      log.SetTrace(true);
      log.SetTraceName(WideFromUtf8(row.name));
      std::wstring refusal;
      const HRESULT hr = log.StartTracing(L"Quobel", &refusal);
      const bool left = access(file.c_str(), F_OK) == 0;
      return HResultText(hr) + (left ? " file left: " : " no file: ") + Utf8FromWide(refusal);
    });
    const std::string refusal =
        "Quobel: Cannot open the trace file \"" + folder_.Path() + "/" + file + "\": " + row.reason + ".";
    EXPECT_EQ(outcome, HResultText(row.hr) + (row.earlier ? " file left: " : " no file: ") + refusal);
    if (row.earlier) {
      EXPECT_EQ(ReadFileBytes(file), row.earlier);
      std::filesystem::remove(file);
    }
    // Nor the file that the header was written into before it was to take the name.
    std::vector<std::string> left = folder_.FileNames();
    std::erase(left, "full");  // where the child alone mounted its file system
    EXPECT_EQ(left, std::vector<std::string>{});
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST_F(TraceLogTest, TheSizeIsCheckedOncePerSaveInterval) {
  CTraceLog log(clock_);
  log.SetTrace(true);
  log.SetTraceSizeMax(10);
  log.SetTraceSaveInterval(2);
  ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
  Record(log);  // the first record is always checked
  ASSERT_EQ(log.GetState(), State::SizeLimit);
  log.SetTrace(true);
  ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
  clock_.now += 119'000'000'000ull;  // one whole minute and 59 seconds
  Record(log);
  EXPECT_EQ(log.GetState(), State::Writing);
  clock_.now += 1'000'000'000ull;
  Record(log);
  EXPECT_EQ(log.GetState(), State::SizeLimit);
}

TEST_F(TraceLogTest, CloseThenStartGivesASecondCompleteFile) {
  CTraceLog log(clock_);
  log.SetTrace(true);
  log.SetTraceName(L"session");
  ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
  Record(log);
  log.RequestClose();
  Record(log);  // the Close call's own record is the file's last
  ASSERT_FALSE(log.HasFile());
  const std::string first = ReadFileBytes("session.xml");
  EXPECT_TRUE(first.ends_with("\t</Method>\r\n</TraceRecords>\r\n"));
  EXPECT_EQ(XmlDocument(first).Number("count(/TraceRecords/Method)"), 2);

  log.SetTraceName(L"");
  ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
  Record(log);
  EXPECT_EQ(log.FilePath(), folder_.Path() + "/Quobel_2024-05-06_07-08-09.xml");
  log.RequestClose();
  Record(log);
  EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"Quobel_2024-05-06_07-08-09.xml", "session.xml"}));
  ExpectEveryFileComplete();
}

TEST_F(TraceLogTest, ALogEndsItsFileWhenItIsDestroyedWithoutClose) {
  {
    CTraceLog log(clock_);
    log.SetTrace(true);
    ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
    Record(log);
    double level = 0;
    CMethodTrace open_record(&log, kGetLevel, {TraceOutDouble(L"val", &level)});
    log.SetTrace(false);  // the record goes on in a file left open
    open_record.End(S_OK);
  }
  ASSERT_EQ(folder_.FileNames().size(), 1u);
  const std::string text = ReadFileBytes(folder_.FileNames()[0]);
  EXPECT_TRUE(text.ends_with("</TraceRecords>\r\n"));
  EXPECT_EQ(XmlDocument(text).Number("count(/TraceRecords/Method)"), 2);
  ExpectEveryFileComplete();
}

TEST_F(TraceLogTest, DefaultNamesStartedInTheSameSecondNeverMeet) {
  CTraceLog first(clock_), second(clock_), third(clock_);
  for (CTraceLog* log : {&first, &second, &third}) {
    log->SetTrace(true);
    ASSERT_EQ(log->StartTracing(L"Quobel"), S_OK);
  }
  EXPECT_EQ(folder_.FileNames(),
            (std::vector<std::string>{"Quobel_2024-05-06_07-08-09.xml", "Quobel_2024-05-06_07-08-09_2.xml",
                                      "Quobel_2024-05-06_07-08-09_3.xml"}));
}

TEST_F(TraceLogTest, AnExplicitNameReplacesAnOlderFileButNotOneThisProcessIsWriting) {
  std::ofstream("run.xml") << "old content that is longer than the new header, surely it is";
  CTraceLog first(clock_), second(clock_);
  first.SetTrace(true);
  first.SetTraceName(L"run");
  ASSERT_EQ(first.StartTracing(L"Quobel"), S_OK);
  EXPECT_EQ(ReadFileBytes("run.xml"), std::string(kHeader) + "/>\r\n");
  Record(first);
  const std::string written = ReadFileBytes("run.xml");
  second.SetTrace(true);
  second.SetTraceName(WideFromUtf8(folder_.Path() + "/./run.xml"));  // the same file, spelt otherwise
  EXPECT_EQ(second.StartTracing(L"Quobel"), kTraceFileInUse);
  EXPECT_EQ(second.GetState(), State::Idle);
  EXPECT_EQ(ReadFileBytes("run.xml"), written);
  // Once the first is closed, the name is free again.
  ASSERT_EQ(first.CloseFile(), S_OK);
  EXPECT_EQ(second.StartTracing(L"Quobel"), S_OK);
}

TEST_F(TraceLogTest, AFileAnotherProcessIsWritingIsRefusedAndKeepsItsRecords) {
  CTraceWriterProcess writer;
  ASSERT_EQ(writer.Start("shared"), S_OK) << writer.error();
  const std::string written = ReadFileBytes("shared.xml");
  ASSERT_NE(written.find("\"get_LevelA\""), std::string::npos);
  CTraceLog log(clock_);
  log.SetTrace(true);
  log.SetTraceName(L"shared");
  EXPECT_EQ(log.StartTracing(L"Quobel"), kTraceFileInUse);
  EXPECT_EQ(log.GetState(), State::Idle);
  EXPECT_EQ(ReadFileBytes("shared.xml"), written);
  // The writer ends its file with every record it wrote.
  EXPECT_EQ(writer.Finish(), 0);
  const XmlDocument doc(ReadFileBytes("shared.xml"));
  EXPECT_EQ(doc.Eval("/TraceRecords/Method[3]/@Name"), "get_LevelA");
  EXPECT_EQ(doc.Eval("/TraceRecords/Method[last()]/@Name"), "Close");
  // Once it has closed the file, the name is free again.
  EXPECT_EQ(log.StartTracing(L"Quobel"), S_OK);
}

TEST_F(TraceLogTest, AnotherProcessIsRefusedAFileThisOneIsWriting) {
  CTraceLog log(clock_);
  log.SetTrace(true);
  log.SetTraceName(L"shared");
  ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
  Record(log);
  const std::string written = ReadFileBytes("shared.xml");
  CTraceWriterProcess writer;
  EXPECT_EQ(writer.Start("shared"), kTraceFileInUse) << writer.error();
  EXPECT_EQ(writer.Finish(), 0);
  EXPECT_EQ(ReadFileBytes("shared.xml"), written);
}

TEST_F(TraceLogTest, OnlyARelativeOrDefaultNameNeedsTheCurrentFolder) {
  ASSERT_EQ(mkdir("gone", 0755), 0);
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir((folder_.Path() + "/gone").c_str()), 0);
  struct Row {
    int line;
    std::wstring name;
    HRESULT hr;
  };
  const Row rows[] = {
      {__LINE__, WideFromUtf8(folder_.Path() + "/absolute"), S_OK},
      {__LINE__, L"relative", MakeHResult(0x80070003u)},
      {__LINE__, L"", MakeHResult(0x80070003u)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CTraceLog log(clock_);
    log.SetTrace(true);
    log.SetTraceName(row.name);
    EXPECT_EQ(log.StartTracing(L"Quobel"), row.hr);
  }
  ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
  EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"absolute.xml"});
}

TEST_F(TraceLogTest, WhatStandsAtTheTracePathIsNeverFollowedOrChanged) {
  std::ofstream("victim.txt") << "keep me";
  ASSERT_EQ(symlink("victim.txt", "linked.xml"), 0);
  ASSERT_EQ(symlink("nowhere.txt", "dangling.xml"), 0);
  ASSERT_EQ(mkdir("folder.xml", 0755), 0);
  ASSERT_EQ(mkfifo("pipe.xml", 0644), 0);
  ASSERT_EQ(link("victim.txt", "hardlinked.xml"), 0);
  struct Row {
    int line;
    std::wstring name;
    HRESULT hr;
  };
  const Row rows[] = {
      {__LINE__, L"linked", kTraceNotRegularFile},
      {__LINE__, L"dangling", kTraceNotRegularFile},
      {__LINE__, L"hardlinked", kTraceNotRegularFile},  // a second name of victim.txt
      {__LINE__, L"folder", E_ACCESSDENIED},
      {__LINE__, L"pipe", kTraceNotRegularFile},
      {__LINE__, L"missing/run", MakeHResult(0x80070003u)},
      {__LINE__, L"victim.txt/run", MakeHResult(0x80070003u)},
      {__LINE__, L"bad\x01name", kTraceInvalidName},
      {__LINE__, std::wstring(300, L'n'), kTraceNameTooLong},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CTraceLog log(clock_);
    log.SetTrace(true);
    log.SetTraceName(row.name);
    EXPECT_EQ(log.StartTracing(L"Quobel"), row.hr);
    EXPECT_EQ(log.GetState(), State::Idle);
    EXPECT_FALSE(log.HasFile());
  }
  EXPECT_EQ(ReadFileBytes("victim.txt"), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink("linked.xml"));
  EXPECT_TRUE(std::filesystem::is_symlink("dangling.xml"));
  EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));
  EXPECT_TRUE(std::filesystem::is_fifo("pipe.xml"));
  // The second name of victim.txt stays; it is no trace file, so it goes before the check of those.
  EXPECT_EQ(std::filesystem::hard_link_count("victim.txt"), 2u);
  std::filesystem::remove("hardlinked.xml");
}

// A new trace in a folder without write access is refused for that reason,
// also where every temporary name is taken there, so that no start, in place
// or not, can be made.
TEST_F(TraceLogTest, AFolderWithoutWriteAccessIsRefused) {
  ASSERT_EQ(mkdir("locked", 0555), 0);
  // The superuser writes everywhere, so a child run by it drops to an
  // unprivileged user first; the test folder and the registry must let that
  // user in.
  ASSERT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(registry_.Folder().c_str(), 0755), 0);
  const std::string refusal =
      "Quobel: Cannot open the trace file \"" + folder_.Path() + "/locked/run.xml\": permission to write it is denied.";
  for (const bool temporaries_taken : {false, true}) {
    SCOPED_TRACE(temporaries_taken ? "every temporary name taken" : "no temporary name taken");
    const std::string outcome = OutputOfChild([&] {
      if (temporaries_taken && !TakeEveryTemporaryName("locked")) return std::string("cannot take the names");
      if (geteuid() == 0 && !DropToUnprivilegedUser()) return std::string("cannot drop the superuser's rights");
      CTraceLog log(clock_);
      log.SetTrace(true);
      log.SetTraceName(L"locked/run");
      std::wstring text;
      const HRESULT hr = log.StartTracing(L"Quobel", &text);
      return HResultText(hr) + " " + Utf8FromWide(text);
    });
    EXPECT_EQ(outcome, HResultText(E_ACCESSDENIED) + " " + refusal);
  }
}

TEST_F(TraceLogTest, TheStylesheetIsLinkedByFileUriWhenItExists) {
  const std::string components = registry_.Folder() + "/ivi root/Components/Skelmond";
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"SOFTWARE\\IVI", L"IviStandardRootDir",
                              WideFromUtf8(registry_.Folder() + "/ivi root")),
            S_OK);
  std::filesystem::create_directories(components);
  std::ofstream(folder_.Path() + "/mine & yours.xsl") << "<x/>";
  struct Row {
    int line;
    std::wstring transform;
    bool sheet_exists;
    std::string link;
  };
  const std::string linked_default = FileUri(components + "/trace.xslt");
  const Row rows[] = {
      {__LINE__, L"", false, ""},
      {__LINE__, L"", true, linked_default},
      {__LINE__, L"trace", true, linked_default},
      {__LINE__, L"./mine & yours.xsl", true, FileUri(folder_.Path() + "/./mine & yours.xsl")},
      {__LINE__, L"./absent.xsl", true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    if (row.sheet_exists) {
      std::ofstream(components + "/trace.xslt") << "<x/>";
    } else {
      std::filesystem::remove(components + "/trace.xslt");
    }
    CTraceLog log(clock_);
    log.SetTrace(true);
    log.SetTraceName(L"styled");
    log.SetTraceTransform(row.transform);
    ASSERT_EQ(log.StartTracing(L"Quobel"), S_OK);
    log.CloseFile();
    const std::string text = ReadFileBytes("styled.xml");
    std::string expected = "<?xml version=\"1.0\"?>\r\n";
    if (!row.link.empty()) expected += "<?xml-stylesheet type=\"text/xsl\" href=\"" + row.link + "\"?>\r\n";
    EXPECT_EQ(text, expected + "<TraceRecords/>\r\n");
    EXPECT_TRUE(XmlDocument(text).Parsed());
  }
}

}  // namespace
