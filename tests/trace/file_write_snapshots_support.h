// CFileWriteSnapshots: the bytes of one file after each write call made to it
// (pwrite, the call the file layer writes with), for as long as the object
// lives, so a test sees the file as a process cut off after any of its writes
// would leave it. This test program defines pwrite itself, ahead of the C
// library's, and passes every call on.
#pragma once

#include <string>
#include <vector>

class CFileWriteSnapshots {
 public:
  explicit CFileWriteSnapshots(std::string path);
  ~CFileWriteSnapshots();
  CFileWriteSnapshots(const CFileWriteSnapshots&) = delete;
  CFileWriteSnapshots& operator=(const CFileWriteSnapshots&) = delete;

  // One text per write call to the file, in order.
  const std::vector<std::string>& Taken() const { return taken_; }

  // Called after each write to `fd`; only one object watches at a time.
  static void AfterWrite(int fd);

 private:
  std::string path_;
  std::vector<std::string> taken_;
};
