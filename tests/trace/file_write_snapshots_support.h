// CFileWriteSnapshots: what one file name shows as a process changes files,
// for as long as the object lives, so a test sees what a process cut off at
// any of those moments would leave. This test program defines the calls that
// the file layer changes files with (pwrite, ftruncate, renameat2, unlink)
// itself, ahead of the C library's, and passes every call on.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CFileWriteSnapshots {
 public:
  // How renames that must not replace a file fare: as the system makes them,
  // or refused with EINVAL, as by a file system that cannot make them.
  enum class Renames { AsTheSystem, WithoutNoReplace };

  explicit CFileWriteSnapshots(std::string path, Renames renames = Renames::AsTheSystem);
  ~CFileWriteSnapshots();
  CFileWriteSnapshots(const CFileWriteSnapshots&) = delete;
  CFileWriteSnapshots& operator=(const CFileWriteSnapshots&) = delete;

  // One text per write call to the file that the name shows, in order.
  const std::vector<std::string>& Taken() const { return taken_; }
  // What the name showed at the start and before and after each call that
  // changes a file, in order, each different from the one before it; none
  // while no file has the name.
  const std::vector<std::optional<std::string>>& Shown() const { return shown_; }

  // Called after each write to `fd`; only one object watches at a time.
  static void AfterWrite(int fd);
  // Called before and after each call that changes a file.
  static void AroundChange();
  // Whether a rename that must not replace a file is refused.
  static bool RefusesNoReplaceRenames();

 private:
  std::string path_;
  Renames renames_;
  std::vector<std::string> taken_;
  std::vector<std::optional<std::string>> shown_;
};
