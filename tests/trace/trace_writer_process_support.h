// CTraceWriterProcess: runs the trace writer program (trace_client_program.cpp)
// as a second process that traces into a given file, and ends it when the
// test says so or goes out of scope. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/com_types.h"

class CTraceWriterProcess {
 public:
  CTraceWriterProcess() = default;
  ~CTraceWriterProcess() { Finish(); }
  CTraceWriterProcess(const CTraceWriterProcess&) = delete;
  CTraceWriterProcess& operator=(const CTraceWriterProcess&) = delete;

  // Starts the program on `trace_name` and waits, at most 30 s, for the
  // HRESULT of its Initialize; the program then holds its file open. E_FAIL
  // with error() when it could not be started or gave no answer.
  HRESULT Start(const std::string& trace_name);
  // Lets the program close its file and end; returns its exit code, or -1
  // when it had to be killed or was not running.
  int Finish();
  const std::string& error() const { return error_; }

 private:
  HRESULT ReadAnswer(int stdout_fd);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::string error_;
};
