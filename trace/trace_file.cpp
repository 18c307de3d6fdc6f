#include "trace/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    {EDQUOT, kDiskFull},
    {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},
    {ENOMEM, {E_OUTOFMEMORY, "out of memory"}},
};

// The files that trace files of this process are open on.
class COpenTraceFiles {
 public:
  bool Claim(dev_t device, ino_t inode) {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.emplace(device, inode).second;
  }
  void Release(dev_t device, ino_t inode) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase({device, inode});
  }

 private:
  std::mutex mutex_;
  std::set<std::pair<dev_t, ino_t>> files_;
};

COpenTraceFiles& OpenFiles() {
  static auto* files = new COpenTraceFiles();  // trace files may still close during exit
  return *files;
}

TraceFileResult FailAndClose(int fd, TraceFileResult result) {
  close(fd);
  return result;
}

// Takes the whole file for this open file description without waiting. The
// lock conflicts with every other description, of this process or another, so
// a second writer finds it taken; it ends when the descriptor is closed.
TraceFileResult LockForWriting(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return kTraceFileOk;
  if (errno == EAGAIN || errno == EACCES) return kTraceRefusedInUse;
  return TraceFileErrorFromErrno(errno);
}

}  // namespace

TraceFileResult TraceFileErrorFromErrno(int error) {
  for (const ErrnoResult& row : kErrnoResults) {
    if (row.error == error) return row.result;
  }
  return {E_FAIL, "the system refused it"};
}

CTraceFile::CTraceFile(int fd, std::string path, dev_t device, ino_t inode)
    : fd_(fd), path_(std::move(path)), device_(device), inode_(inode) {}

CTraceFile::~CTraceFile() {
  close(fd_);
  OpenFiles().Release(device_, inode_);
}

TraceFileResult CTraceFile::Adopt(int fd, const std::string& path, std::unique_ptr<CTraceFile>* file) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return FailAndClose(fd, TraceFileErrorFromErrno(errno));
  if (!S_ISREG(info.st_mode)) return FailAndClose(fd, kTraceRefusedNotRegular);
  // Emptying a file that has another name would change what that name shows.
  if (info.st_nlink > 1) return FailAndClose(fd, kTraceRefusedHardLink);
  // The process's own list answers even where a file system's locks are only
  // per process.
  if (!OpenFiles().Claim(info.st_dev, info.st_ino)) return FailAndClose(fd, kTraceRefusedInUse);
  file->reset(new CTraceFile(fd, path, info.st_dev, info.st_ino));
  const TraceFileResult locked = LockForWriting(fd);
  if (locked.Failed()) file->reset();
  return locked;
}

TraceFileResult CTraceFile::OpenReplacing(const std::string& path, std::unique_ptr<CTraceFile>* file) {
  // Not emptied at open: only once it is known to be a regular file of our
  // own that no other writer holds. O_NONBLOCK keeps a pipe at the path from
  // holding the open.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return TraceFileErrorFromErrno(errno);
  const TraceFileResult adopted = Adopt(fd, path, file);
  if (adopted.Failed()) return adopted;
  if (ftruncate((*file)->fd_, 0) != 0) {
    const int error = errno;
    file->reset();
    return TraceFileErrorFromErrno(error);
  }
  return kTraceFileOk;
}

TraceFileResult CTraceFile::CreateNew(const std::function<TraceFileResult(int attempt, std::string* path)>& name_for,
                                      std::unique_ptr<CTraceFile>* file) {
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    std::string path;
    const TraceFileResult named = name_for(attempt, &path);
    if (named.Failed()) return named;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return Adopt(fd, path, file);
    if (errno != EEXIST) return TraceFileErrorFromErrno(errno);
  }
  return kTraceRefusedNamesTaken;
}

bool CTraceFile::WriteAt(uint64_t offset, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = pwrite(fd_, text.data(), text.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    offset += static_cast<uint64_t>(n);
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool CTraceFile::Append(std::string_view text, std::string_view ending) {
  if (failed_) return false;
  std::string whole;
  whole.reserve(text.size() + ending.size());
  whole.append(text).append(ending);
  const std::string_view all = whole;
  // What grows the file goes first: when the disk is full or the file may grow
  // no further, the old ending is still on disk and the cut-back only shortens.
  const size_t over_ending = std::min(all.size(), ending_.size());
  if (!WriteAt(size_ + over_ending, all.substr(over_ending)) || !WriteAt(size_, all.substr(0, over_ending)) ||
      !ShortenTo(size_ + all.size())) {
    CutBack();
    return false;
  }
  size_ += text.size();
  ending_.assign(ending);
  return true;
}

bool CTraceFile::ShortenTo(uint64_t length) {
  return length >= size_ + ending_.size() || ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

void CTraceFile::CutBack() {
  failed_ = true;
  if (ftruncate(fd_, static_cast<off_t>(size_ + ending_.size())) != 0) return;
  // Needed only when the write over the old ending was the one that failed.
  (void)WriteAt(size_, ending_);
}

HRESULT CTraceFile::Flush() { return fdatasync(fd_) == 0 ? S_OK : TraceFileErrorFromErrno(errno).hr; }
