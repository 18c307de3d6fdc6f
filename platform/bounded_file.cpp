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

FileKind KindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return FileKind::Regular;
    case S_IFDIR: return FileKind::Directory;
    case S_IFIFO: return FileKind::Fifo;
    case S_IFCHR: return FileKind::CharacterDevice;
    case S_IFBLK: return FileKind::BlockDevice;
    case S_IFSOCK: return FileKind::Socket;
    case S_IFLNK: return FileKind::SymbolicLink;
    default: return FileKind::Other;
  }
}

}  // namespace

FileLook LookAtFile(const std::string& path, FinalLink link) {
  const bool follow = link == FinalLink::Follow;
  struct stat status {};
  if ((follow ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0) return {-1, FileKind::Other, errno};
  if (!S_ISREG(status.st_mode)) return {-1, KindOf(status.st_mode), 0};
  // O_NONBLOCK: what took the name since the look (a pipe) never holds the
  // open. O_NOCTTY: nor does a terminal become the controlling terminal of a
  // process that leads its session.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    // A link or a socket put at the name since the look.
    if (errno == ELOOP && !follow) return {-1, FileKind::SymbolicLink, 0};
    if (errno == ENXIO) return {-1, FileKind::Other, 0};
    return {-1, FileKind::Other, errno};
  }
  const int described = fstat(fd, &status) == 0 ? 0 : errno;
  if (described == 0 && S_ISREG(status.st_mode)) return {fd, FileKind::Regular, 0, static_cast<uint64_t>(status.st_size)};
  close(fd);
  return described != 0 ? FileLook{-1, FileKind::Other, described} : FileLook{-1, KindOf(status.st_mode), 0};
}

FileReadResult ReadBoundedFile(const std::string& path, size_t bound, FinalLink link, std::string* bytes) {
  bytes->clear();
  const FileLook look = LookAtFile(path, link);
  const CFileDescriptor fd(look.fd);
  if (look.error != 0) return Fault(FileReadFault::OpenFailed, look.error);
  if (look.kind == FileKind::SymbolicLink) return Fault(FileReadFault::SymbolicLink, ELOOP);
  if (look.kind != FileKind::Regular) return Fault(FileReadFault::NotRegularFile);
  if (look.size > bound) return Fault(FileReadFault::TooLarge);
  try {
    const FileReadResult result = ReadUpTo(fd.Get(), static_cast<size_t>(look.size), bound, bytes);
    if (!result.Ok()) bytes->clear();
    return result;
  } catch (const std::bad_alloc&) {
    bytes->clear();
    return Fault(FileReadFault::ReadFailed, ENOMEM);
  }
}
