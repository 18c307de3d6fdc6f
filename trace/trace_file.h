// CTraceFile: the open trace file. It is opened without following a symbolic
// link and only as a regular file with no second name (hard link), and it has
// one writer: an exclusive lock on the open file, taken before the file is
// emptied and held while it is open, keeps a second writer out, in this
// process or another. Text is appended so that the file on disk is a whole
// document between appends: each append ends with the text that ends the
// document there, and the next append writes its text and new ending over it
// in one positioned write, so no moment of this process leaves the old ending
// before new text. A failed or short write cuts the file back to the document
// it was before and ends the writing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com_types.h"
#include "platform/file_io.h"

inline constexpr HRESULT kTraceInvalidName = MakeHResult(0x8007007Bu);  // ERROR_INVALID_NAME
inline constexpr HRESULT kTraceNameTooLong = MakeHResult(0x800700CEu);  // ERROR_FILENAME_EXCED_RANGE
inline constexpr HRESULT kTraceFileInUse = MakeHResult(0x80070020u);     // ERROR_SHARING_VIOLATION
inline constexpr HRESULT kTraceFileExists = MakeHResult(0x80070050u);    // ERROR_FILE_EXISTS
inline constexpr HRESULT kTraceNotRegularFile = MakeHResult(0x80070780u);  // ERROR_CANT_ACCESS_FILE

// The outcome of a step that names or opens a trace file: S_OK, or the
// HRESULT of the refusal and its reason in plain words ("it is a symbolic
// link"), which the failure's description quotes.
struct TraceFileResult {
  HRESULT hr = S_OK;
  std::string_view reason;
  bool Failed() const { return FAILED(hr); }
};

inline constexpr TraceFileResult kTraceFileOk{};
inline constexpr TraceFileResult kTraceRefusedInUse{kTraceFileInUse, "another trace is writing it"};
inline constexpr TraceFileResult kTraceRefusedHardLink{kTraceNotRegularFile,
                                                       "it is a hard link: the file has another name"};
inline constexpr TraceFileResult kTraceRefusedNotRegular{kTraceNotRegularFile, "it is not a regular file"};
inline constexpr TraceFileResult kTraceRefusedControlCharacter{kTraceInvalidName, "the name holds a control character"};
inline constexpr TraceFileResult kTraceRefusedNameTooLong{kTraceNameTooLong, "the name is too long"};
inline constexpr TraceFileResult kTraceRefusedNamesTaken{kTraceFileExists, "every free name is taken"};
inline constexpr TraceFileResult kTraceFileTooLarge{MakeHResult(0x800700DFu),  // ERROR_FILE_TOO_LARGE
                                                    "it would pass the file-size limit"};

// A failed file operation: a missing folder 0x80070003, denied access
// 0x80070005, a name too long 0x800700CE, a symbolic link or a special file
// 0x80070780, ... (E_FAIL for an error not in the table), with its reason.
TraceFileResult TraceFileErrorFromErrno(int error);

class CTraceFile {
 public:
  // Opens the file at `path` for writing and empties it, creating it when it
  // is missing. Refused, and left untouched: a symbolic link, a hard link or
  // anything but a regular file at the path, and a file that another trace,
  // of this process or another, is writing (kTraceFileInUse).
  static TraceFileResult OpenReplacing(const std::string& path, std::unique_ptr<CTraceFile>* file);
  // Creates a file that did not exist, under the first of the names
  // `name_for(1)`, `name_for(2)`, ... that is free (kTraceFileExists after
  // kMaxNameAttempts taken names). A failing `name_for` ends the search with
  // its result.
  static constexpr int kMaxNameAttempts = 1000;
  static TraceFileResult CreateNew(const std::function<TraceFileResult(int attempt, std::string* path)>& name_for,
                                   std::unique_ptr<CTraceFile>* file);

  ~CTraceFile();
  CTraceFile(const CTraceFile&) = delete;
  CTraceFile& operator=(const CTraceFile&) = delete;

  // Writes `text` after the text appended so far, followed by `ending`, which
  // the next append writes over. The failure of the write when it failed or
  // fell short: the file is cut back to what it was, and later appends write
  // nothing and return that failure again.
  TraceFileResult Append(std::string_view text, std::string_view ending);
  // Removes the file's name, when it still names this file.
  void RemoveName() { (void)file_.RemoveName(path_); }
  // Moves what was written to the disk.
  HRESULT Flush();
  // The bytes appended so far, the ending not counted.
  uint64_t Size() const { return size_; }
  const std::string& Path() const { return path_; }

 private:
  CTraceFile(CWriteFile file, std::string path, const FileFacts& facts);
  // Checks the open file, claims it for this process and locks it; closes it
  // on failure.
  static TraceFileResult Adopt(CWriteFile opened, const std::string& path, std::unique_ptr<CTraceFile>* file);
  // Puts the last ending back after the text appended so far.
  void CutBack();

  CWriteFile file_;
  std::string path_;
  uint64_t device_;
  uint64_t inode_;
  uint64_t size_ = 0;
  std::string ending_;       // on disk after the first size_ bytes
  TraceFileResult failure_;  // of the write that ended the writing
};
