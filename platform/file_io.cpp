#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <utility>

static_assert(kMaxPathBytes == PATH_MAX);

namespace {

bool StatIs(const std::string& path, mode_t type) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// Whether a file that reaches `end` bytes passes the process's file-size
// limit. The kernel cuts a write short at the limit and raises SIGXFSZ for
// the next, which ends the process unless it is caught or ignored.
bool PassesFileSizeLimit(uint64_t end) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  return end > static_cast<uint64_t>(limit.rlim_cur);
}

}  // namespace

CWriteFile::CWriteFile(CWriteFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

CWriteFile& CWriteFile::operator=(CWriteFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int CWriteFile::Open(const std::string& path, Creation creation, CWriteFile* file, uint32_t permissions) {
  // O_NONBLOCK keeps a pipe at the path from holding the open; a name that
  // must be new cannot be a pipe. O_NOCTTY: a terminal named here never
  // becomes the controlling terminal of a process that leads its session.
  const int flags = creation == Creation::CreateNew ? O_CREAT | O_EXCL : O_NONBLOCK;
  const int fd =
      open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | flags, static_cast<mode_t>(permissions));
  if (fd < 0) return errno;
  file->Close();
  file->fd_ = fd;
  return 0;
}

int CWriteFile::CreateTemporary(const std::string& prefix, std::string* path, CWriteFile* file) {
  static std::atomic<uint64_t> created{0};
  try {
    const std::string process = prefix + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
      std::string name = process + std::to_string(created++);
      const int error = Open(name, Creation::CreateNew, file);
      if (error == 0) *path = std::move(name);
      if (error != EEXIST) return error;
    }
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return EEXIST;
}

int CWriteFile::Describe(FileFacts* facts) const {
  struct stat info {};
  if (fstat(fd_, &info) != 0) return errno;
  *facts = {info.st_dev, info.st_ino, info.st_nlink, S_ISREG(info.st_mode), info.st_mode & 0777u};
  return 0;
}

int CWriteFile::TryLockExclusive() const {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd_, F_OFD_SETLK, &whole) == 0) return 0;
  // The system answers a lock held elsewhere with either.
  return errno == EACCES ? EAGAIN : errno;
}

int CWriteFile::WriteAt(uint64_t offset, std::string_view text) const {
  while (!text.empty()) {
    if (PassesFileSizeLimit(offset + text.size())) return EFBIG;
    const ssize_t n = pwrite(fd_, text.data(), text.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    offset += static_cast<uint64_t>(n);
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int CWriteFile::Truncate(uint64_t length) const {
  // The kernel holds only a growing file to the limit.
  if (PassesFileSizeLimit(length)) {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return errno;
    if (length > static_cast<uint64_t>(info.st_size)) return EFBIG;
  }
  return ftruncate(fd_, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int CWriteFile::NamedBy(const std::string& path) const {
  struct stat named {};
  struct stat open_file {};
  if (lstat(path.c_str(), &named) != 0 || fstat(fd_, &open_file) != 0) return errno;
  return named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino ? 0 : ESTALE;
}

int CWriteFile::RemoveName(const std::string& path) const {
  if (const int error = NamedBy(path)) return error;
  return unlink(path.c_str()) == 0 ? 0 : errno;
}

int CWriteFile::SetPermissions(uint32_t permissions) const {
  return fchmod(fd_, static_cast<mode_t>(permissions)) == 0 ? 0 : errno;
}

int CWriteFile::Sync() const { return fdatasync(fd_) == 0 ? 0 : errno; }

void CWriteFile::Close() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
}

int RenameFile(const std::string& from, const std::string& to, RenameMode mode) {
  const unsigned flags = mode == RenameMode::NoReplace ? RENAME_NOREPLACE : 0;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0) return 0;
  return errno == ENOSYS ? EINVAL : errno;  // a kernel without renameat2
}

int CurrentDirectory(std::string* folder) {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return errno;
  try {
    folder->assign(buffer);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return 0;
}

bool IsRegularFile(const std::string& path) { return StatIs(path, S_IFREG); }
bool IsDirectory(const std::string& path) { return StatIs(path, S_IFDIR); }
