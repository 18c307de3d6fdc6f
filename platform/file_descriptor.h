// CFileDescriptor: an open file descriptor of the platform's own file code,
// closed when it leaves scope; closing a lock file releases its lock.
#pragma once

#include <unistd.h>

class CFileDescriptor {
 public:
  explicit CFileDescriptor(int fd) : fd_(fd) {}
  CFileDescriptor(const CFileDescriptor&) = delete;
  CFileDescriptor& operator=(const CFileDescriptor&) = delete;
  ~CFileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};
