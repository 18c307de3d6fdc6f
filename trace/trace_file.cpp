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
    {EEXIST, kTraceRefusedNameTaken},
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

// Temporary files start with this name, in the folder of the trace they
// become.
constexpr char kTemporaryPrefix[] = ".trace-start-";

std::string FolderPrefixOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The failures of making a temporary name or of renaming it over the trace's
// name where writing the file at its name may still succeed: a folder this
// process may not write (or, sticky, may not replace in), a file system that
// cannot rename without replacing, a temporary name too long for the system,
// a name that a mount stands on.
bool CallsForAStartInPlace(int error) {
  return error == EACCES || error == EPERM || error == EINVAL || error == ENAMETOOLONG || error == EBUSY;
}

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

TraceFileResult CTraceFile::Adopt(CWriteFile* opened, const std::string& path, std::unique_ptr<CTraceFile>* file) {
  FileFacts facts;
  if (const int error = opened->Describe(&facts)) return TraceFileErrorFromErrno(error);
  if (!facts.regular) return kTraceRefusedNotRegular;
  // A file with another name is refused: emptying it would change what that
  // name shows, and replacing it would part the names.
  if (facts.links > 1) return kTraceRefusedHardLink;
  // The process's own list answers even where a file system's locks are only
  // per process.
  if (!OpenFiles().Claim(facts.device, facts.inode)) return kTraceRefusedInUse;
  if (const TraceFileResult locked = LockForWriting(*opened); locked.Failed()) {
    OpenFiles().Release(facts.device, facts.inode);
    return locked;
  }
  file->reset(new CTraceFile(std::move(*opened), path, facts));
  return kTraceFileOk;
}

TraceFileResult CTraceFile::OpenReplacing(const std::string& path, const TraceFileStart& start,
                                          std::unique_ptr<CTraceFile>* file) {
  for (int attempt = 0; attempt < kMaxStartAttempts; ++attempt) {
    CWriteFile opened;
    std::unique_ptr<CTraceFile> earlier;
    const int error = CWriteFile::Open(path, CWriteFile::Creation::OpenExisting, &opened);
    if (error != 0 && error != ENOENT) return TraceFileErrorFromErrno(error);
    if (error == 0) {
      // Checked and locked before anything changes: a file another trace
      // writes is refused as it stands.
      if (const TraceFileResult adopted = Adopt(&opened, path, &earlier); adopted.Failed()) return adopted;
      // A trace that started between the open and the lock has put its own
      // file at the name: it is looked at again.
      if (earlier->file_.NamedBy(path) != 0) continue;
    }
    const TraceFileResult started = Start(path, start, std::move(earlier), file);
    // A name that another trace took since it was found free is looked at again.
    if (!started.Is(kTraceRefusedNameTaken)) return started;
  }
  return kTraceRefusedInUse;
}

TraceFileResult CTraceFile::CreateNew(const std::function<TraceFileResult(int attempt, std::string* path)>& name_for,
                                      const TraceFileStart& start, std::unique_ptr<CTraceFile>* file) {
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    std::string path;
    const TraceFileResult named = name_for(attempt, &path);
    if (named.Failed()) return named;
    const TraceFileResult started = Start(path, start, nullptr, file);
    if (!started.Is(kTraceRefusedNameTaken)) return started;
  }
  return kTraceRefusedNamesTaken;
}

TraceFileResult CTraceFile::Start(const std::string& path, const TraceFileStart& start,
                                  std::unique_ptr<CTraceFile> earlier, std::unique_ptr<CTraceFile>* file) {
  CWriteFile opened;
  std::string temporary;
  const int created = CWriteFile::CreateTemporary(FolderPrefixOf(path) + kTemporaryPrefix, &temporary, &opened);
  // Every temporary name this process would take is there (left by killed
  // processes that had its id, or put there by someone else): the trace's
  // own name may still be free, so the start is made in place.
  if (CallsForAStartInPlace(created) || created == EEXIST) return StartInPlace(path, start, std::move(earlier), file);
  if (created != 0) return TraceFileErrorFromErrno(created);
  std::unique_ptr<CTraceFile> made;
  if (const TraceFileResult adopted = Adopt(&opened, temporary, &made); adopted.Failed()) {
    (void)opened.RemoveName(temporary);
    return adopted;
  }
  // The new file keeps who may read and write what the name showed.
  FileFacts replaced;
  if (earlier && earlier->file_.Describe(&replaced) == 0) (void)made->file_.SetPermissions(replaced.permissions);
  if (const TraceFileResult written = made->WriteStart(start); written.Failed()) return written;
  // `earlier` stays locked until the new file holds the name.
  const int moved = RenameFile(temporary, path, earlier ? RenameMode::Replace : RenameMode::NoReplace);
  if (moved == 0) {
    made->path_ = path;
    *file = std::move(made);
    return kTraceFileOk;
  }
  made->RemoveName();
  made.reset();
  if (CallsForAStartInPlace(moved)) return StartInPlace(path, start, std::move(earlier), file);
  return TraceFileErrorFromErrno(moved);
}

TraceFileResult CTraceFile::StartInPlace(const std::string& path, const TraceFileStart& start,
                                         std::unique_ptr<CTraceFile> earlier, std::unique_ptr<CTraceFile>* file) {
  std::unique_ptr<CTraceFile> made = std::move(earlier);
  if (made) {
    // Emptied only now, with `start` made: nothing stands between this and its write.
    if (const int error = made->file_.Truncate(0)) return TraceFileErrorFromErrno(error);
  } else {
    CWriteFile opened;
    if (const int error = CWriteFile::Open(path, CWriteFile::Creation::CreateNew, &opened)) {
      return TraceFileErrorFromErrno(error);
    }
    if (const TraceFileResult adopted = Adopt(&opened, path, &made); adopted.Failed()) {
      (void)opened.RemoveName(path);
      return adopted;
    }
  }
  if (const TraceFileResult written = made->WriteStart(start); written.Failed()) return written;
  *file = std::move(made);
  return kTraceFileOk;
}

TraceFileResult CTraceFile::WriteStart(const TraceFileStart& start) {
  // A file without its start is no trace file.
  const TraceFileResult written = Append(start.text, start.ending);
  if (written.Failed()) RemoveName();
  return written;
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
