// Runs a program to its end as a child process and keeps what it wrote, with
// every wait and every buffer bounded.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ChildRun {
  int exit_status = -1;  // the exit code, or -1 when it did not exit (see failure)
  std::string out;       // the first kMaxChildOutput bytes of its standard output
  std::string err;       // and of its standard error
  std::string failure;   // why there is no exit code: not started, killed, ended by a signal
};

inline constexpr size_t kMaxChildOutput = 64 * 1024;

// Runs argv[0] with this process's environment, its standard input empty, in
// `working_folder` (this process's own when empty), its standard output to
// `output_file` when one is named. A child that has not ended within `limit`
// is killed.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& working_folder,
                  std::chrono::seconds limit, const std::string& output_file = "");
