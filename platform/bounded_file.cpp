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

}  // namespace

FileReadResult ReadBoundedFile(const std::string& path, size_t bound, FinalLink link, std::string* bytes) {
  bytes->clear();
  const int no_follow = link == FinalLink::Refuse ? O_NOFOLLOW : 0;
  const CFileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | no_follow));
  if (fd.Get() < 0) {
    return Fault(errno == ELOOP && no_follow ? FileReadFault::SymbolicLink : FileReadFault::OpenFailed, errno);
  }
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
