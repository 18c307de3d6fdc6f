// CTraceFile: the open trace file. It is opened without following a symbolic
// link and only as a regular file, and no two trace files of the process are
// the same file. Writes are best effort: a failed write is dropped and the
// file goes on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com_types.h"

inline constexpr HRESULT kTraceInvalidName = MakeHResult(0x8007007Bu);  // ERROR_INVALID_NAME
inline constexpr HRESULT kTraceNameTooLong = MakeHResult(0x800700CEu);  // ERROR_FILENAME_EXCED_RANGE
inline constexpr HRESULT kTraceFileInUse = MakeHResult(0x80070020u);     // ERROR_SHARING_VIOLATION
inline constexpr HRESULT kTraceFileExists = MakeHResult(0x80070050u);    // ERROR_FILE_EXISTS
inline constexpr HRESULT kTraceNotRegularFile = MakeHResult(0x80070780u);  // ERROR_CANT_ACCESS_FILE

// The HRESULT of a failed file operation: a missing folder 0x80070003, denied
// access 0x80070005, a name too long 0x800700CE, a symbolic link or a special
// file 0x80070780, ... (E_FAIL for an error not in the table).
HRESULT TraceFileErrorFromErrno(int error);

class CTraceFile {
 public:
  // Opens the file at `path` for writing and empties it, creating it when it
  // is missing. Refused: a symbolic link or anything but a regular file at the
  // path (left untouched), and a file that this process already traces into
  // (kTraceFileInUse).
  static HRESULT OpenReplacing(const std::string& path, std::unique_ptr<CTraceFile>* file);
  // Creates a file that did not exist, under the first of the names
  // `name_for(1)`, `name_for(2)`, ... that is free (kTraceFileExists after
  // kMaxNameAttempts taken names). A failing `name_for` ends the search with
  // its result.
  static constexpr int kMaxNameAttempts = 1000;
  static HRESULT CreateNew(const std::function<HRESULT(int attempt, std::string* path)>& name_for,
                           std::unique_ptr<CTraceFile>* file);

  ~CTraceFile();
  CTraceFile(const CTraceFile&) = delete;
  CTraceFile& operator=(const CTraceFile&) = delete;

  void Write(std::string_view text);
  // Moves what was written to the disk.
  HRESULT Flush();
  // The bytes written so far.
  uint64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

 private:
  CTraceFile(int fd, std::string path, dev_t device, ino_t inode);
  // Checks the open descriptor and claims its file for this process; closes
  // it on failure.
  static HRESULT Adopt(int fd, const std::string& path, std::unique_ptr<CTraceFile>* file);

  int fd_;
  std::string path_;
  dev_t device_;
  ino_t inode_;
  uint64_t size_ = 0;
};
