// Shared pieces of the trace tests: a clock the test sets, a current folder of
// its own, and trace files read back with libxml2 (XPath, and a RELAX NG
// schema of the trace file's structure).
#pragma once

#include <libxml/tree.h>
#include <sys/types.h>

#include <chrono>

#include <memory>
#include <string>
#include <vector>

#include "trace/trace_clock.h"

class FakeTraceClock final : public ITraceClock {
 public:
  uint64_t MonotonicNanoseconds() override { return now; }
  TraceLocalTime LocalTime() override { return local; }
  uint32_t ThreadId() override { return thread; }
  uint32_t ProcessId() override { return process; }

  uint64_t now = 1000;
  TraceLocalTime local{2024, 5, 6, 7, 8, 9, 10};
  uint32_t thread = 4242;
  uint32_t process = 777;
};

// A new temporary folder as the process's current folder, for the life of the
// object; the previous one comes back and the folder goes afterwards.
class ScopedCurrentFolder {
 public:
  ScopedCurrentFolder();
  ~ScopedCurrentFolder();
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The names of the files in the folder, sorted.
  std::vector<std::string> FileNames() const;
  // Every regular ".xml" file in the folder is a well-formed trace file that
  // ends with its root element.
  void ExpectTraceFilesWellFormed() const;

 private:
  std::string path_;
  std::string previous_;
};

std::string ReadFileBytes(const std::string& path);

// Waits at most `limit` for the child process to end, and kills it when it has
// not; its wait status (-1 when it could not be reaped).
int WaitForChild(pid_t child, std::chrono::seconds limit);

// A parsed XML text; Parsed() is false when the text is not well formed.
class XmlDocument {
 public:
  explicit XmlDocument(const std::string& text);
  bool Parsed() const { return doc_ != nullptr; }
  // The string value of an XPath expression (UTF-8), or "<no document>".
  std::string Eval(const std::string& xpath) const;
  double Number(const std::string& xpath) const;
  // Whether the document has the structure of a trace file or, with
  // `single_record`, of one "Method" record; the reasons when not.
  bool MatchesTraceSchema(std::string* errors, bool single_record = false) const;

 private:
  struct Free {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
  };
  std::unique_ptr<xmlDoc, Free> doc_;
};
