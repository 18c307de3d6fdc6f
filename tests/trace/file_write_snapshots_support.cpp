/*
 * Puts its own pwrite, ftruncate, unlink and renameat2 ahead of the C library's, passes each call
 * on through dlsym(RTLD_NEXT), and records into the one live CFileWriteSnapshots what its name
 * shows. The constructor stores itself in a file-scope pointer and the destructor clears it, so
 * the static hooks reach whichever object was made last. Before and after each change the hooks
 * append the name's view to Shown, but only when it differs from the last one. After each pwrite
 * to that same file they add the file's whole text to Taken. Shown begins with the view at
 * construction, so back() always has an element.
 */
#include "file_write_snapshots_support.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "trace_test_support.h"

namespace {

// The object the hooks report to; while it is null, every hook only passes its call on.
CFileWriteSnapshots* watching = nullptr;

// Compares device and inode, so a write through another name of the same file counts, and one to a
// file that no longer has the name does not.
bool SameFile(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  return fstat(fd, &open_file) == 0 && stat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

// lstat does not follow a link at the name, so nullopt means nothing at all stands there.
std::optional<std::string> ShownAt(const std::string& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0) return std::nullopt;
  return ReadFileBytes(path);
}

// The C library's `name`.
template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Runs the C library's call with the name's view taken around it; keeps its errno.
template <class Call>
auto Watched(Call call) {
  CFileWriteSnapshots::AroundChange();
  const auto result = call();
  // AroundChange reads files, which can overwrite errno; the caller must see the real call's
  // errno.
  const int error = errno;
  CFileWriteSnapshots::AroundChange();
  errno = error;
  return result;
}

}  // namespace

CFileWriteSnapshots::CFileWriteSnapshots(std::string path, Renames renames)
    : path_(std::move(path)), renames_(renames), shown_{ShownAt(path_)} {
  watching = this;
}

CFileWriteSnapshots::~CFileWriteSnapshots() { watching = nullptr; }

void CFileWriteSnapshots::AfterWrite(int fd) {
  if (watching && SameFile(fd, watching->path_)) watching->taken_.push_back(ReadFileBytes(watching->path_));
}

void CFileWriteSnapshots::AroundChange() {
  if (!watching) return;
  std::optional<std::string> now = ShownAt(watching->path_);
  if (now != watching->shown_.back()) watching->shown_.push_back(std::move(now));
}

bool CFileWriteSnapshots::RefusesNoReplaceRenames() { return watching && watching->renames_ == Renames::WithoutNoReplace; }

// Seen by the platform library, which calls these, ahead of the C library's.
extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t written = Watched([&] { return next(fd, data, size, offset); });
  // AfterWrite reads the file, so errno is saved again around it.
  const int error = errno;
  CFileWriteSnapshots::AfterWrite(fd);
  errno = error;
  return written;
}

extern "C" __attribute__((visibility("default"))) int ftruncate(int fd, off_t length) noexcept {
  static const auto next = Next<int (*)(int, off_t)>("ftruncate");
  return Watched([&] { return next(fd, length); });
}

extern "C" __attribute__((visibility("default"))) int unlink(const char* path) noexcept {
  static const auto next = Next<int (*)(const char*)>("unlink");
  return Watched([&] { return next(path); });
}

extern "C" __attribute__((visibility("default"))) int renameat2(int from_folder, const char* from, int to_folder,
                                                                const char* to, unsigned flags) noexcept {
  static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  // A refused rename returns before the real call and before any view is taken, so Shown gains
  // nothing for it.
  if ((flags & RENAME_NOREPLACE) != 0 && CFileWriteSnapshots::RefusesNoReplaceRenames()) {
    errno = EINVAL;
    return -1;
  }
  return Watched([&] { return next(from_folder, from, to_folder, to, flags); });
}
