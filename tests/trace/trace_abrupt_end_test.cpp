// A process that dies, or leaves main without Close, still leaves a trace file
// that parses whole and holds every record it finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "temp_registry_support.h"
#include "trace_test_support.h"

extern char** environ;

namespace {

// The program's environment, without the leak check: the object it leaves
// behind is meant to be left.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::erase_if(variables, [](const std::string& v) { return v.starts_with("ASAN_OPTIONS="); });
  variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
  return variables;
}

// Runs the program to its end; its wait status.
int RunAbruptEnd(const std::string& trace_path, const char* ending) {
  std::vector<std::string> variables = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = TRACE_CLIENT_PROGRAM, path = trace_path, end = ending;
  char* argv[] = {program.data(), path.data(), end.data(), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return WaitForChild(child, std::chrono::seconds(120));
}

TEST(TraceAbruptEndTest, TheFileParsesAndHoldsEveryFinishedRecord) {
  ScopedRegistryRoot registry;
  ScopedCurrentFolder folder;
  struct Row {
    const char* ending;
    bool killed;
  };
  const Row rows[] = {{"kill", true}, {"_exit", false}, {"return", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ending);
    const std::string path = folder.Path() + "/" + row.ending + ".xml";
    const int status = RunAbruptEnd(path, row.ending);
    if (row.killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Read whole: a parser that stopped at a NUL byte could miss what follows it.
    const std::string text = ReadFileBytes(path);
    const XmlDocument doc(text);
    std::string errors;
    EXPECT_TRUE(doc.MatchesTraceSchema(&errors)) << errors << "\n" << text;
    EXPECT_EQ(doc.Number("count(/TraceRecords/Method)"), 4);
    EXPECT_EQ(doc.Eval("/TraceRecords/Method[1]/@Name"), "Initialize");
    EXPECT_EQ(doc.Eval("/TraceRecords/Method[4]/@Name"), "put_TransientDutyCycle");
    EXPECT_TRUE(text.ends_with("\t</Method>\r\n</TraceRecords>\r\n"));
  }
}

}  // namespace
