#include "driver/trace_file.h"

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
  HRESULT hr;
};

constexpr ErrnoResult kErrnoResults[] = {
    {ENOENT, MakeHResult(0x80070003u)},        // a folder of the path is missing
    {ENOTDIR, MakeHResult(0x80070003u)},       // a component of the path is no folder
    {EACCES, E_ACCESSDENIED},
    {EPERM, E_ACCESSDENIED},
    {EROFS, E_ACCESSDENIED},
    {EISDIR, E_ACCESSDENIED},
    {ENAMETOOLONG, kTraceNameTooLong},
    {ELOOP, kTraceNotRegularFile},             // a symbolic link at the path
    {ENXIO, kTraceNotRegularFile},             // a device or a pipe without reader
    {EEXIST, kTraceFileExists},
    {ETXTBSY, kTraceFileInUse},
    {ENOSPC, MakeHResult(0x80070070u)},        // ERROR_DISK_FULL
    {EDQUOT, MakeHResult(0x80070070u)},
    {EMFILE, MakeHResult(0x80070004u)},        // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, MakeHResult(0x80070004u)},
    {ENOMEM, E_OUTOFMEMORY},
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

HRESULT FailAndClose(int fd, HRESULT hr) {
  close(fd);
  return hr;
}

}  // namespace

HRESULT TraceFileErrorFromErrno(int error) {
  for (const ErrnoResult& row : kErrnoResults) {
    if (row.error == error) return row.hr;
  }
  return E_FAIL;
}

CTraceFile::CTraceFile(int fd, std::string path, dev_t device, ino_t inode)
    : fd_(fd), path_(std::move(path)), device_(device), inode_(inode) {}

CTraceFile::~CTraceFile() {
  close(fd_);
  OpenFiles().Release(device_, inode_);
}

HRESULT CTraceFile::Adopt(int fd, const std::string& path, std::unique_ptr<CTraceFile>* file) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return FailAndClose(fd, TraceFileErrorFromErrno(errno));
  if (!S_ISREG(info.st_mode)) return FailAndClose(fd, kTraceNotRegularFile);
  if (!OpenFiles().Claim(info.st_dev, info.st_ino)) return FailAndClose(fd, kTraceFileInUse);
  file->reset(new CTraceFile(fd, path, info.st_dev, info.st_ino));
  return S_OK;
}

HRESULT CTraceFile::OpenReplacing(const std::string& path, std::unique_ptr<CTraceFile>* file) {
  // Not emptied at open: only once it is known to be a regular file of our own.
  // O_NONBLOCK keeps a pipe at the path from holding the open.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return TraceFileErrorFromErrno(errno);
  RETURN_IF_FAILED(Adopt(fd, path, file));
  if (ftruncate((*file)->fd_, 0) != 0) {
    const int error = errno;
    file->reset();
    return TraceFileErrorFromErrno(error);
  }
  return S_OK;
}

HRESULT CTraceFile::CreateNew(const std::function<HRESULT(int attempt, std::string* path)>& name_for,
                              std::unique_ptr<CTraceFile>* file) {
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    std::string path;
    RETURN_IF_FAILED(name_for(attempt, &path));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return Adopt(fd, path, file);
    if (errno != EEXIST) return TraceFileErrorFromErrno(errno);
  }
  return kTraceFileExists;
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

HRESULT CTraceFile::Flush() { return fdatasync(fd_) == 0 ? S_OK : TraceFileErrorFromErrno(errno); }
