// A file open for writing, and the few file-system questions that the method
// trace asks, so that only the platform reaches the operating system for them.
// A failure is its errno value (0 is success), which the caller turns into a
// result of its own. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

// The longest path the system takes, its terminating NUL included.
inline constexpr size_t kMaxPathBytes = 4096;

// What an open file is: its identity on its file system, its number of names
// (hard links), whether it is a regular file, and its permission bits.
struct FileFacts {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;
  bool regular = false;
  uint32_t permissions = 0;
};

// Why a write was refused with EFBIG (see CWriteFile::WriteAt), in words.
inline constexpr std::string_view kFileSizeLimitReason = "it would pass the file-size limit";

// Whether a renamed file may take the place of a file at the new name.
enum class RenameMode { Replace, NoReplace };

// Owns an open file; closing it ends its lock.
class VQ_PLATFORM_API CWriteFile {
 public:
  // OpenExisting opens only a name that exists (ENOENT otherwise), keeps what
  // the file holds and refuses, rather than waits for, a pipe without a reader
  // (ENXIO); CreateNew refuses any name that exists (EEXIST).
  enum class Creation { OpenExisting, CreateNew };

  CWriteFile() = default;
  ~CWriteFile() { Close(); }
  CWriteFile(CWriteFile&& other) noexcept;
  CWriteFile& operator=(CWriteFile&& other) noexcept;
  CWriteFile(const CWriteFile&) = delete;
  CWriteFile& operator=(const CWriteFile&) = delete;

  // Opens `path` for writing, never through a symbolic link at its end
  // (ELOOP), and not inherited by programs the process starts. A missing file
  // is created with `permissions` less the umask.
  static int Open(const std::string& path, Creation creation, CWriteFile* file, uint32_t permissions = 0666);
  // Creates a new file, as CreateNew does, named `prefix` followed by a
  // suffix of this process's own; `path` receives the name. EEXIST when
  // kMaxTemporaryAttempts names are taken.
  static constexpr int kMaxTemporaryAttempts = 100;
  static int CreateTemporary(const std::string& prefix, std::string* path, CWriteFile* file);

  int Describe(FileFacts* facts) const;
  // Locks the whole file for this open file, not for the process, without
  // waiting: EAGAIN when another open of the file, in this process or
  // another, holds a lock on it. The lock ends when the file closes.
  int TryLockExclusive() const;
  // Writes all of `text` at `offset`; a write that makes no progress is EIO.
  // A write that would end past the process's file-size limit is not made
  // (EFBIG), so the limit never cuts a write short nor raises its signal.
  int WriteAt(uint64_t offset, std::string_view text) const;
  // Sets the file's length; growing it past the file-size limit is EFBIG.
  int Truncate(uint64_t length) const;
  // 0 when the name `path`, not followed, names this open file (ENOENT when
  // it names none, ESTALE when it names another).
  int NamedBy(const std::string& path) const;
  // Removes the name `path` when it still names this open file (as NamedBy).
  int RemoveName(const std::string& path) const;
  // Sets the file's permission bits (those of FileFacts).
  int SetPermissions(uint32_t permissions) const;
  // Moves what was written to the disk.
  int Sync() const;
  void Close();

 private:
  int fd_ = -1;
};

// Gives the file named `from` the name `to` in one step, in place of a file
// named `to` only with RenameMode::Replace (EEXIST otherwise; EINVAL where
// the file system cannot refuse the place of another).
VQ_PLATFORM_API int RenameFile(const std::string& from, const std::string& to, RenameMode mode);
// The current directory of the process.
VQ_PLATFORM_API int CurrentDirectory(std::string* folder);
// Whether the path names a regular file, or a folder (symbolic links followed).
VQ_PLATFORM_API bool IsRegularFile(const std::string& path);
VQ_PLATFORM_API bool IsDirectory(const std::string& path);
