// A file that comes from outside (a registry hive, a configuration store, a
// server module) looked at before it is used, and read whole without waiting
// on it and without reading more than a bound: only a regular file is opened,
// without blocking, so a pipe or device is refused rather than waited on (and
// a terminal never becomes the process's controlling terminal); its size is
// checked before the read, and the read stops at the bound in case the file
// grows meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/export.h"
#include "platform/text_encoding.h"

// Whether a symbolic link as the path's last component is followed or refused.
enum class FinalLink { Follow, Refuse };

// What a path names.
enum class FileKind { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, SymbolicLink, Other };

// "a FIFO", "a character device", ...: what the path names, in words, for a
// text that goes on "... cannot be loaded: it is ".
inline const char* DescribeFileKind(FileKind kind) {
  switch (kind) {
    case FileKind::Regular: return "a regular file";
    case FileKind::Directory: return "a directory";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::CharacterDevice: return "a character device";
    case FileKind::BlockDevice: return "a block device";
    case FileKind::Socket: return "a socket";
    case FileKind::SymbolicLink: return "a symbolic link";
    case FileKind::Other: break;
  }
  return "not a regular file";
}

// A look at a file from outside before it is used: `fd` is open for reading
// when the path names a regular file, else -1; `error` is the errno value of
// a look or open that failed (ENOENT for a missing file), else 0.
struct FileLook {
  int fd = -1;  // the caller closes it
  FileKind kind = FileKind::Other;
  int error = 0;
  uint64_t size = 0;  // of the open file
};

// Looks at what `path` names without opening anything but a regular file, and
// opens that one for reading without blocking, never as the process's
// controlling terminal and not inherited by programs it starts; the open file
// is checked again, in case the name changed between the look and the open.
VQ_PLATFORM_API FileLook LookAtFile(const std::string& path, FinalLink link);

// Why a bounded read has no bytes to show.
enum class FileReadFault {
  None,
  OpenFailed,      // `error` says why; ENOENT for a missing file
  SymbolicLink,    // the last component is a link and FinalLink::Refuse was asked
  NotRegularFile,  // a folder, pipe, device or socket (which cannot even be opened)
  TooLarge,        // more than the bound, before or during the read
  ReadFailed,      // `error` says why
};

struct FileReadResult {
  FileReadFault fault = FileReadFault::None;
  int error = 0;  // the errno value of a failed open, status or read

  bool Ok() const { return fault == FileReadFault::None; }
};

// Reads the file at `path` into *bytes, at most `bound` bytes; *bytes is
// empty after a fault. Throws nothing.
VQ_PLATFORM_API FileReadResult ReadBoundedFile(const std::string& path, size_t bound, FinalLink link,
                                               std::string* bytes);

// The reason in words, ending in a full stop, for an error text that goes on
// "... cannot be loaded: ". Header-only, so that its text is built in the
// caller's module.
inline std::wstring DescribeFileReadFault(const FileReadResult& result, size_t bound) {
  switch (result.fault) {
    case FileReadFault::None: return {};
    case FileReadFault::SymbolicLink: return L"it is a symbolic link.";
    case FileReadFault::NotRegularFile: return L"it is not a file.";
    case FileReadFault::TooLarge: return L"it is larger than " + std::to_wstring(bound) + L" bytes.";
    case FileReadFault::OpenFailed:
    case FileReadFault::ReadFailed: break;
  }
  return NarrowToWide(std::strerror(result.error)) + L".";
}
