/*
 * Gives each test a record file named from the pid and a counter, and starts the load recording
 * into it. Recorded bytes are handed out in slices, with record_read_ marking how far earlier
 * Received calls got.
 */
#include "sim_load_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim_client_support.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void SimLoadTest::SetUp() {
  ASSERT_EQ(modules_.error(), "");
  static int counter = 0;
  record_path_ = (std::filesystem::temp_directory_path() /
                  ("vq_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + ".rec"))
                     .string();
}

void SimLoadTest::TearDown() {
  sim_.Stop();
  std::error_code ignored;
  std::filesystem::remove(record_path_, ignored);
}

void SimLoadTest::StartSim(SimInstrumentOptions options) {
  options.record_path = record_path_;
  ASSERT_TRUE(sim_.Start(options)) << sim_.error();
}

std::string SimLoadTest::Received() {
  EXPECT_TRUE(sim_.WaitUntilCaughtUp()) << "the load has not read everything sent to it";
  const std::string text = FileText(record_path_);
  // A file shorter than the offset, as after a restart truncated it, yields nothing and resets the
  // offset to its size.
  std::string fresh = record_read_ <= text.size() ? text.substr(record_read_) : std::string();
  record_read_ = text.size();
  return fresh;
}

bool SimLoadTest::LoadIsFree() {
  CSimClient client = CSimClient::ConnectTcp(sim_.port());
  // A reply comes only after the load accepts this connection, which happens only when no other
  // controller holds it.
  if (!client.connected() || !client.Send("SIM:FAULT NONE;*OPC?\n")) return false;
  const bool served = client.ReadUntil("\r\n", 3000).has_value();
  Received();  // the probe's own bytes are not the driver's
  return served;
}
