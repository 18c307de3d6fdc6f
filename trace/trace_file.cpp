#include "trace/trace_file.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

namespace {

struct ErrnoResult {
  int error;
  TraceFileResult result;
};

constexpr TraceFileResult kNoSuchFolder{MakeHResult(0x80070003u), "a folder on its path does not exist"};
constexpr TraceFileResult kNoPermission{E_ACCESSDENIED, "permission to write it is denied"};
// ERROR_DISK_FULL and ERROR_TOO_MANY_OPEN_FILES.
constexpr TraceFileResult kDiskFull{MakeHResult(0x80070070u), "the disk is full"};
constexpr TraceFileResult kTooManyFiles{MakeHResult(0x80070004u), "too many files are open"};

constexpr ErrnoResult kErrnoResults[] = {
    {ENOENT, kNoSuchFolder},
    {ENOTDIR, {MakeHResult(0x80070003u), "a folder on its path is not a folder"}},
    {EACCES, kNoPermission},
    {EPERM, kNoPermission},
    {EROFS, {E_ACCESSDENIED, "its file system is read-only"}},
    {EISDIR, {E_ACCESSDENIED, "it is a folder"}},
    {ENAMETOOLONG, kTraceRefusedNameTooLong},
    {ELOOP, {kTraceNotRegularFile, "it is a symbolic link"}},
    {ENXIO, {kTraceNotRegularFile, "it is a device or a pipe"}},  // a pipe without reader
    {EEXIST, {kTraceFileExists, "the file exists"}},
    {ETXTBSY, kTraceRefusedInUse},
    {ENOSPC, kDiskFull},
    {EFBIG, kTraceFileTooLarge},
    {EDQUOT, kDiskFull},
    {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},
    {ENOMEM, {E_OUTOFMEMORY, "out of memory"}},
};

// The files that trace files of this process are open on.
class COpenTraceFiles {
 public:
  bool Claim(uint64_t device, uint64_t inode) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.emplace(device, inode).second;
  }
  void Release(uint64_t device, uint64_t inode) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase({device, inode});
  }

 private:
  std::mutex mutex_;
  std::set<std::pair<uint64_t, uint64_t>> files_;
};

COpenTraceFiles& OpenFiles() {
  static auto* files = new COpenTraceFiles();  // trace files may still close during exit
  return *files;
}

// Takes the whole file for this open file without waiting. The lock conflicts
// with every other open of the file, of this process or another, so a second
// writer finds it taken; it ends when the file is closed.
TraceFileResult LockForWriting(const CWriteFile& file) {
  const int error = file.TryLockExclusive();
  if (error == 0) return kTraceFileOk;
  return error == EAGAIN ? kTraceRefusedInUse : TraceFileErrorFromErrno(error);
}

TraceFileResult ResultOf(int error) { return error == 0 ? kTraceFileOk : TraceFileErrorFromErrno(error); }

}  // namespace

TraceFileResult TraceFileErrorFromErrno(int error) {
  for (const ErrnoResult& row : kErrnoResults) {
    if (row.error == error) return row.result;
  }
  return {E_FAIL, "the system refused it"};
}

CTraceFile::CTraceFile(CWriteFile file, std::string path, const FileFacts& facts)
    : file_(std::move(file)), path_(std::move(path)), device_(facts.device), inode_(facts.inode) {}

CTraceFile::~CTraceFile() {
  // Closed before it is released, so that no trace of this process meets
  // the lock of a file it was just allowed to claim.
  file_.Close();
  OpenFiles().Release(device_, inode_);
}

TraceFileResult CTraceFile::Adopt(CWriteFile opened, const std::string& path, std::unique_ptr<CTraceFile>* file) {
  FileFacts facts;
  if (const int error = opened.Describe(&facts)) return TraceFileErrorFromErrno(error);
  if (!facts.regular) return kTraceRefusedNotRegular;
  // Emptying a file that has another name would change what that name shows.
  if (facts.links > 1) return kTraceRefusedHardLink;
  // The process's own list answers even where a file system's locks are only
  // per process.
  if (!OpenFiles().Claim(facts.device, facts.inode)) return kTraceRefusedInUse;
  file->reset(new CTraceFile(std::move(opened), path, facts));
  const TraceFileResult locked = LockForWriting((*file)->file_);
  if (locked.Failed()) file->reset();
  return locked;
}

TraceFileResult CTraceFile::OpenReplacing(const std::string& path, std::unique_ptr<CTraceFile>* file) {
  // Not emptied at open: only once it is known to be a regular file of our
  // own that no other writer holds.
  CWriteFile opened;
  if (const int error = CWriteFile::Open(path, CWriteFile::Creation::OpenOrCreate, &opened)) {
    return TraceFileErrorFromErrno(error);
  }
  const TraceFileResult adopted = Adopt(std::move(opened), path, file);
  if (adopted.Failed()) return adopted;
  const TraceFileResult emptied = ResultOf((*file)->file_.Truncate(0));
  if (emptied.Failed()) file->reset();
  return emptied;
}

TraceFileResult CTraceFile::CreateNew(const std::function<TraceFileResult(int attempt, std::string* path)>& name_for,
                                      std::unique_ptr<CTraceFile>* file) {
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    std::string path;
    const TraceFileResult named = name_for(attempt, &path);
    if (named.Failed()) return named;
    CWriteFile opened;
    const int error = CWriteFile::Open(path, CWriteFile::Creation::CreateNew, &opened);
    if (error == 0) return Adopt(std::move(opened), path, file);
    if (error != EEXIST) return TraceFileErrorFromErrno(error);
  }
  return kTraceRefusedNamesTaken;
}

TraceFileResult CTraceFile::Append(std::string_view text, std::string_view ending) {
  if (failure_.Failed()) return failure_;
  std::string whole;
  whole.reserve(text.size() + ending.size());
  whole.append(text).append(ending);
  // One write over the old ending: two would leave the old ending followed by
  // part of the new text to a process killed between them.
  int error = file_.WriteAt(size_, whole);
  if (error == 0 && whole.size() < ending_.size()) error = file_.Truncate(size_ + whole.size());
  if (error != 0) {
    failure_ = TraceFileErrorFromErrno(error);
    CutBack();
    return failure_;
  }
  size_ += text.size();
  ending_.assign(ending);
  return kTraceFileOk;
}

void CTraceFile::CutBack() {
  if (file_.Truncate(size_ + ending_.size()) != 0) return;
  // The failed write may have changed the old ending before it stopped.
  (void)file_.WriteAt(size_, ending_);
}

HRESULT CTraceFile::Flush() { return ResultOf(file_.Sync()).hr; }
