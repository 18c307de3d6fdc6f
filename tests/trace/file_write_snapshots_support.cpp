#include "file_write_snapshots_support.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "trace_test_support.h"

namespace {

CFileWriteSnapshots* watching = nullptr;

bool SameFile(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  return fstat(fd, &open_file) == 0 && stat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

}  // namespace

CFileWriteSnapshots::CFileWriteSnapshots(std::string path) : path_(std::move(path)) { watching = this; }

CFileWriteSnapshots::~CFileWriteSnapshots() { watching = nullptr; }

void CFileWriteSnapshots::AfterWrite(int fd) {
  if (watching && SameFile(fd, watching->path_)) watching->taken_.push_back(ReadFileBytes(watching->path_));
}

// Seen by the platform library, which calls pwrite, ahead of the C library's.
extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
  static const auto next = reinterpret_cast<PwriteFn>(dlsym(RTLD_NEXT, "pwrite"));
  const ssize_t written = next(fd, data, size, offset);
  const int error = errno;
  CFileWriteSnapshots::AfterWrite(fd);
  errno = error;
  return written;
}
