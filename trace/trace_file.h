// CTraceFile: the open trace file. It is opened without following a symbolic
// link and only as a regular file with no second name (hard link), and it has
// one writer: an exclusive lock on the open file, taken before the file takes
// its name and held while it is open, keeps a second writer out, in this
// process or another. A file starts with its header: it is written under a
// temporary name in the folder of the trace's name and then renamed to that
// name in one step, so that the name shows the earlier file whole (or none)
// until it shows the new file with its header. Text is appended so that the
// file on disk is a whole document between appends: each append ends with the
// text that ends the document there, and the next append writes its text and
// new ending over it in one positioned write, so no moment of this process
// leaves the old ending before new text. A failed or short write cuts the file
// back to the document it was before and ends the writing.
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
  bool Is(const TraceFileResult& other) const { return hr == other.hr && reason == other.reason; }
};

inline constexpr TraceFileResult kTraceFileOk{};
inline constexpr TraceFileResult kTraceRefusedInUse{kTraceFileInUse, "another trace is writing it"};
inline constexpr TraceFileResult kTraceRefusedHardLink{kTraceNotRegularFile,
                                                       "it is a hard link: the file has another name"};
inline constexpr TraceFileResult kTraceRefusedNotRegular{kTraceNotRegularFile, "it is not a regular file"};
inline constexpr TraceFileResult kTraceRefusedControlCharacter{kTraceInvalidName, "the name holds a control character"};
inline constexpr TraceFileResult kTraceRefusedNameTooLong{kTraceNameTooLong, "the name is too long"};
inline constexpr TraceFileResult kTraceRefusedNamesTaken{kTraceFileExists, "every free name is taken"};
inline constexpr TraceFileResult kTraceRefusedNameTaken{kTraceFileExists, "the file exists"};
inline constexpr TraceFileResult kTraceFileTooLarge{MakeHResult(0x800700DFu),  // ERROR_FILE_TOO_LARGE
                                                    kFileSizeLimitReason};

// A failed file operation: a missing folder 0x80070003, denied access
// 0x80070005, a name too long 0x800700CE, a symbolic link or a special file
// 0x80070780, ... (E_FAIL for an error not in the table), with its reason.
TraceFileResult TraceFileErrorFromErrno(int error);

// What a new trace file holds from its start: `text` and the `ending` that
// the first Append writes over.
struct TraceFileStart {
  std::string_view text;
  std::string_view ending;
};

class CTraceFile {
 public:
  // Puts a new file that holds `start` at `path`, in place of the file there,
  // if any. Refused, and left untouched: a symbolic link, a hard link or
  // anything but a regular file at the path, and a file that another trace,
  // of this process or another, is writing (kTraceFileInUse, also when other
  // traces keep taking the name for kMaxStartAttempts looks at it). Where no
  // temporary name can be made in the folder or renamed over the file (a
  // folder this process may not write, every temporary name taken, a file
  // system that cannot rename without replacing), the file at `path` is
  // emptied and then given `start`, with nothing between the two. A failed
  // write of `start` is the result; it leaves the earlier file, or, when
  // written in place, no file.
  static constexpr int kMaxStartAttempts = 8;
  static TraceFileResult OpenReplacing(const std::string& path, const TraceFileStart& start,
                                       std::unique_ptr<CTraceFile>* file);
  // Puts a new file that holds `start` at the first of the names
  // `name_for(1)`, `name_for(2)`, ... that is free (kTraceRefusedNamesTaken
  // after kMaxNameAttempts taken names), as OpenReplacing does, but never in
  // place of a file. A failing `name_for` ends the search with its result.
  static constexpr int kMaxNameAttempts = 1000;
  static TraceFileResult CreateNew(const std::function<TraceFileResult(int attempt, std::string* path)>& name_for,
                                   const TraceFileStart& start, std::unique_ptr<CTraceFile>* file);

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
  // Checks the open file, claims it for this process and locks it; takes it
  // only when all of that succeeds.
  static TraceFileResult Adopt(CWriteFile* opened, const std::string& path, std::unique_ptr<CTraceFile>* file);
  // Gives a new file that holds `start` the name `path`: in place of
  // `earlier` (adopted, at that name) when given, else only while the name
  // is free (kTraceRefusedNameTaken when it is not).
  static TraceFileResult Start(const std::string& path, const TraceFileStart& start,
                               std::unique_ptr<CTraceFile> earlier, std::unique_ptr<CTraceFile>* file);
  // The same, written at `path` itself: `earlier` emptied, or a new file
  // created there.
  static TraceFileResult StartInPlace(const std::string& path, const TraceFileStart& start,
                                      std::unique_ptr<CTraceFile> earlier, std::unique_ptr<CTraceFile>* file);
  // Appends `start`; a file that cannot take it loses its name.
  TraceFileResult WriteStart(const TraceFileStart& start);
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
