// CTraceFile: the open trace file. It is opened without following a symbolic
// link and only as a regular file, and no two trace files of the process are
// the same file. Text is appended so that the file on disk is a whole document
// between appends: each append ends with the text that ends the document
// there, and the next append writes over it. A failed or short write cuts the
// file back to the document it was before and ends the writing.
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

  // Writes `text` after the text appended so far, followed by `ending`, which
  // the next append writes over. False when the write failed or fell short:
  // the file is cut back to what it was, and later appends write nothing.
  bool Append(std::string_view text, std::string_view ending);
  // Moves what was written to the disk.
  HRESULT Flush();
  // The bytes appended so far, the ending not counted.
  uint64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

 private:
  CTraceFile(int fd, std::string path, dev_t device, ino_t inode);
  // Checks the open descriptor and claims its file for this process; closes
  // it on failure.
  static HRESULT Adopt(int fd, const std::string& path, std::unique_ptr<CTraceFile>* file);
  bool WriteAt(uint64_t offset, std::string_view text);
  // Cuts the file at `length` when it is longer.
  bool ShortenTo(uint64_t length);
  // Puts the last ending back after the text appended so far.
  void CutBack();

  int fd_;
  std::string path_;
  dev_t device_;
  ino_t inode_;
  uint64_t size_ = 0;
  std::string ending_;  // on disk after the first size_ bytes
  bool failed_ = false;
};
