// Misbehaviour on request, recording, the pseudo-terminal and how the program
// ends.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "sim_fixture_support.h"
#include "sim_instrument/fault_mode.h"

namespace {

// Several tests compare against this line with its last two bytes cut off.
constexpr std::string_view kIdentityLine = "Vandrel,QuobelP,SIM000001,1.0\r\n";
// The time Quiet is given in milliseconds while a reply is expected not to come.
constexpr int kSilenceMs = 300;

// The process id in the name keeps concurrent runs from sharing a file.
std::string TempPath(const char* name) { return ::testing::TempDir() + name + std::to_string(getpid()); }

// The file is read in binary so that CR and odd bytes come back as written. A file that cannot be
// opened yields an empty string.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(SimInstrumentTest, FaultCommandChangesHowRepliesAreSent) {
  StartSim();
  // Under SPLIT the reply still reads as the full line up to CR LF.
  ASSERT_TRUE(client().Send("SIM:FAULT SPLIT\n*IDN?\n"));
  EXPECT_EQ(client().ReadUntil("\r\n"), kIdentityLine);

  // A run-on reply: its line end (of a block reply, the line feed alone) comes
  // only after the blanks.
  const std::string blanks(kRunOnBytes, ' ');
  ASSERT_TRUE(client().Send("SIM:FAULT RUNON\n*IDN?\nSIM:BLOCK? 1\n"));
  // The identity line loses its CR LF, gains kRunOnBytes blanks and then gets CR LF, for a total
  // of the identity size plus kRunOnBytes.
  EXPECT_EQ(client().ReadExactly(kIdentityLine.size() + kRunOnBytes),
            std::string(kIdentityLine.substr(0, kIdentityLine.size() - 2)) + blanks + "\r\n");
  // One element of 8 bytes gives the header "#18" plus 8 data bytes, 11 in all, followed by the
  // blanks and one line feed.
  const std::optional<std::string> block = client().ReadExactly(11 + kRunOnBytes + 1);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->substr(0, 3), "#18");
  EXPECT_EQ(block->substr(11), blanks + "\n");

  ASSERT_TRUE(client().Send("SIM:FAULT GARBAGE\n*IDN?\n"));
  EXPECT_EQ(client().ReadUntil("\r\n"), kGarbageReply);

  ASSERT_TRUE(client().Send("SIM:FAULT SILENT\n*IDN?\n"));
  // SILENT sends nothing for the *IDN? query.
  EXPECT_TRUE(client().Quiet(kSilenceMs));
  ASSERT_TRUE(client().Send("SIM:FAULT NONE\n"));
  EXPECT_EQ(Ask("*OPC?"), "1") << "a silent instrument still takes commands";

  ASSERT_TRUE(client().Send("SIM:FAULT CLOSE\n*IDN?\n"));
  // CLOSE sends the first half of the identity line and then ends the connection.
  EXPECT_EQ(client().ReadToClose(), kIdentityLine.substr(0, kIdentityLine.size() / 2));

  // The next controller is served; the fault stays until changed.
  CSimClient next = CSimClient::ConnectTcp(sim_.port());
  ASSERT_TRUE(next.Send("*OPC?\n"));
  EXPECT_EQ(next.ReadToClose(), "1");
  CSimClient last = CSimClient::ConnectTcp(sim_.port());
  // Both commands share one message, so the fault is cleared before the reply is formed and "1"
  // comes back whole.
  EXPECT_EQ(last.Query("SIM:FAULT NONE;*OPC?"), "1") << "the fault is read before the reply is sent";
}

TEST_F(SimInstrumentTest, FaultOptionHoldsFromTheStart) {
  SimInstrumentOptions options;
  options.fault = "garbage";
  StartSim(options);
  ASSERT_TRUE(client().Send("V?\n"));
  EXPECT_EQ(client().ReadUntil("\r\n"), kGarbageReply);
}

// Only a message that holds a garbled query is answered with garbage, on every
// connection after the command; its commands still run.
TEST_F(SimInstrumentTest, GarbleCommandGarblesTheRepliesOfItsQueriesOnly) {
  StartSim();
  ASSERT_TRUE(client().Send("SIM:GARBLE V?\nSIM:GARBLE i?\nSIM:GARBLE MODE\n"));
  // MODE has no "?", so its GARBLE is refused and *ESR? answers 32.
  EXPECT_EQ(Ask("*ESR?"), "32") << "a header that is no query is refused";
  // MODE P still runs even though the reply to V? is garbled.
  ASSERT_TRUE(client().Send("MODE P;V?\n"));
  EXPECT_EQ(client().ReadUntil("\r\n"), kGarbageReply);
  EXPECT_EQ(Ask("MODE?;*OPC?"), "MODE P;1");

  // Dropping the first client shows that the garble holds for a new connection.
  client_.reset();
  CSimClient next = CSimClient::ConnectTcp(sim_.port());
  ASSERT_TRUE(next.Send("I?\n"));
  EXPECT_EQ(next.ReadUntil("\r\n"), kGarbageReply);
}

TEST_F(SimInstrumentTest, RecordsEveryByteReceived) {
  const std::string path = TempPath("sim_record_");
  SimInstrumentOptions options;
  options.record_path = path;
  StartSim(options);
  // The control byte and the 0xFF byte show that recording keeps bytes exactly as received.
  const std::string first = "*IDN?\n\x01\xff odd bytes\r\n";
  ASSERT_TRUE(client().Send(first));
  ASSERT_TRUE(client().ReadUntil("\r\n").has_value());
  client_.reset();
  CSimClient second = CSimClient::ConnectTcp(sim_.port());
  EXPECT_EQ(second.Query("VLIM 5;VLIM?"), "VLIM 5");
  // The file holds the bytes of both connections, in order.
  EXPECT_EQ(FileText(path), first + "VLIM 5;VLIM?\n");
  std::remove(path.c_str());
}

TEST_F(SimInstrumentTest, ServesThePseudoTerminalBesideTcp) {
  SimInstrumentOptions options;
  options.pty = true;
  StartSim(options);
  // rfind with position 0 only matches at the start, so this checks the prefix.
  ASSERT_EQ(sim_.pty_path().rfind("/dev/pts/", 0), 0u) << sim_.pty_path();
  CSimClient terminal = CSimClient::OpenTerminal(sim_.pty_path());
  ASSERT_TRUE(terminal.connected());
  EXPECT_EQ(terminal.Query("*IDN?"), kIdentityLine.substr(0, kIdentityLine.size() - 2));
  EXPECT_EQ(terminal.Query("VLIM 7;*OPC?"), "1");
  EXPECT_EQ(Ask("VLIM?"), "VLIM 7") << "one instrument behind both lines";
}

TEST_F(SimInstrumentTest, EndsOnStopSignal) {
  StartSim();
  EXPECT_EQ(Ask("*OPC?"), "1");
  const int status = sim_.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SimInstrumentTest, EndsByItselfWhenIdle) {
  SimInstrumentOptions options;
  options.idle_seconds = 1;
  ASSERT_TRUE(sim_.Start(options)) << sim_.error();
  EXPECT_TRUE(sim_.WaitUntilEnded(std::chrono::seconds(10)));
  const int status = sim_.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SimInstrumentProgram, EndsWhenItsStandardInputCloses) {
  const std::string log = TempPath("sim_stdin_");
  // exec replaces the shell, so pclose reports the program's own exit status. The long --idle
  // keeps the idle timer from ending it first.
  const std::string command =
      std::string("exec ") + CSimInstrumentProcess::ProgramPath() + " --idle 30 >/dev/null 2>" + log;
  FILE* input = popen(command.c_str(), "w");
  ASSERT_NE(input, nullptr);
  // pclose closes the program's standard input right away, which should make it end.
  const int status = pclose(input);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(FileText(log).find("end of standard input"), std::string::npos) << FileText(log);
  std::remove(log.c_str());
}

TEST_F(SimInstrumentTest, UnknownOptionIsRefused) {
  SimInstrumentOptions options;
  options.fault = "sometimes";
  // An unknown fault value makes the program end before Start reports success.
  EXPECT_FALSE(sim_.Start(options));
  EXPECT_FALSE(sim_.running());
  EXPECT_NE(sim_.error().find("ended before"), std::string::npos) << sim_.error();
}

}  // namespace
