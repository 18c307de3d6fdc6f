// A process that dies, or leaves main without Close, still leaves a trace file
// that parses whole and holds every record it finished.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "kill_moments_support.h"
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

// Starts the program, its standard output to `output` when one is given; its
// process id, or -1.
pid_t StartProgram(const std::string& trace_path, const char* ending, int output = -1) {
  std::vector<std::string> variables = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = TRACE_CLIENT_PROGRAM, path = trace_path, end = ending;
  char* argv[] = {program.data(), path.data(), end.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : -1;
}

// Runs the program to its end; its wait status.
int RunAbruptEnd(const std::string& trace_path, const char* ending) {
  const pid_t child = StartProgram(trace_path, ending);
  return child < 0 ? -1 : WaitForChild(child, std::chrono::seconds(120));
}

// Whether a line came from `fd` within a minute.
bool LineArrives(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::string text;
  while (text.find('\n') == std::string::npos && text.size() < 64) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    char chunk[64];
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1) return false;
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count <= 0) return false;
    text.append(chunk, static_cast<size_t>(count));
  }
  return text.find('\n') != std::string::npos;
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

// A kill at any moment of a trace's start leaves at its name the earlier file
// whole or the new one with its header: the file there always parses.
TEST(TraceAbruptEndTest, AProcessKilledWhileItInitialisesAndClosesLeavesAFileThatParses) {
  ScopedRegistryRoot registry;
  ScopedCurrentFolder folder;
  const std::string path = folder.Path() + "/loop.xml";
  CKillMoments moments(kKillRounds, std::chrono::microseconds(20000));
  SCOPED_TRACE(testing::Message() << "seed " << moments.Seed());
  while (moments.NextRound()) {
    SCOPED_TRACE(testing::Message() << "kill " << moments.Rounds());
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    const pid_t child = StartProgram(path, "loop", output[1]);
    close(output[1]);
    ASSERT_GE(child, 0);
    // The first Initialize and Close have left the earlier file.
    const bool ready = LineArrives(output[0]);
    close(output[0]);
    // The moment of the kill is the random part of the test.
    if (ready) moments.WaitBeforeKill();
    kill(child, SIGKILL);
    const int status = WaitForChild(child, std::chrono::seconds(30));
    ASSERT_TRUE(ready) << "the program did not start its loop, status " << status;
    const std::string text = ReadFileBytes(path);
    std::string errors;
    ASSERT_TRUE(XmlDocument(text).MatchesTraceSchema(&errors)) << errors << "\n" << text.size() << " bytes: " << text;
  }
  RecordProperty("kills", moments.Rounds());
}

}  // namespace
