#include "platform/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

#include "platform/file_descriptor.h"

namespace {

FileReadResult Fault(FileReadFault fault, int error = 0) { return {fault, error}; }

// The file's bytes up to the bound and one more, so that growth past the
// bound shows. One byte more than the size, so that the first read usually
// meets the end; some files (as under /proc) report no size at all.
FileReadResult ReadUpTo(int fd, size_t size, size_t bound, std::string* bytes) {
  bytes->assign(std::min(std::max(size, size_t{4096}), bound) + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes->size()) {
      if (used > bound) return Fault(FileReadFault::TooLarge);
      bytes->resize(std::min(bytes->size() * 2, bound + 1));
    }
    const ssize_t got = read(fd, bytes->data() + used, bytes->size() - used);
    if (got == 0) break;
    if (got > 0) {
      used += static_cast<size_t>(got);
    } else if (errno != EINTR) {
      return Fault(FileReadFault::ReadFailed, errno);
    }
  }
  if (used > bound) return Fault(FileReadFault::TooLarge);
  bytes->resize(used);
  return {};
}

// A socket, or a device without its device, cannot be opened at all (ENXIO):
// it is no regular file, as a pipe or a folder is.
FileReadResult OpenFault(int error, bool no_follow) {
  if (error == ELOOP && no_follow) return Fault(FileReadFault::SymbolicLink, error);
  if (error == ENXIO) return Fault(FileReadFault::NotRegularFile);
  return Fault(FileReadFault::OpenFailed, error);
}

}  // namespace

FileReadResult ReadBoundedFile(const std::string& path, size_t bound, FinalLink link, std::string* bytes) {
  bytes->clear();
  const int no_follow = link == FinalLink::Refuse ? O_NOFOLLOW : 0;
  // O_NOCTTY: a terminal named here never becomes the controlling terminal
  // of a process that leads its session.
  const CFileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | no_follow));
  if (fd.Get() < 0) return OpenFault(errno, no_follow != 0);
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0) return Fault(FileReadFault::OpenFailed, errno);
  if (!S_ISREG(status.st_mode)) return Fault(FileReadFault::NotRegularFile);
  if (static_cast<uintmax_t>(status.st_size) > bound) return Fault(FileReadFault::TooLarge);
  try {
    const FileReadResult result = ReadUpTo(fd.Get(), static_cast<size_t>(status.st_size), bound, bytes);
    if (!result.Ok()) bytes->clear();
    return result;
  } catch (const std::bad_alloc&) {
    bytes->clear();
    return Fault(FileReadFault::ReadFailed, ENOMEM);
  }
}
