#include "sim_driver_support.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../sim_instrument/sim_client_support.h"

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void SimDriverTest::SetUp() {
  ASSERT_EQ(modules_.error(), "");
  static int counter = 0;
  record_path_ = (std::filesystem::temp_directory_path() /
                  ("vq_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + ".rec"))
                     .string();
}

void SimDriverTest::TearDown() {
  load_.Reset();
  sim_.Stop();
  std::error_code ignored;
  std::filesystem::remove(record_path_, ignored);
}

void SimDriverTest::StartSim(SimInstrumentOptions options) {
  options.record_path = record_path_;
  ASSERT_TRUE(sim_.Start(options)) << sim_.error();
}

void SimDriverTest::NewDriver() {
  load_.Reset();
  load_ = NewQuobel();
}

HRESULT SimDriverTest::Init(const std::wstring& resource, bool id_query, bool reset, const wchar_t* options) {
  if (!load_) NewDriver();
  CBstr name(resource), option_text(options);
  return load()->Initialize(name.Get(), ToVariantBool(id_query), ToVariantBool(reset), option_text.Get());
}

void SimDriverTest::Connect(const wchar_t* options) {
  if (!sim_.running()) StartSim();
  ASSERT_EQ(Init(TcpResource(), false, false, options), S_OK) << testing::PrintToString(TakeThreadError().description);
  Received();
}

// The load writes what it receives as it reads it: the record is complete
// once it has stopped growing for a while.
std::string SimDriverTest::Received() {
  using namespace std::chrono_literals;
  std::string text = FileText(record_path_);
  for (int round = 0; round < 100; ++round) {
    std::this_thread::sleep_for(20ms);
    std::string again = FileText(record_path_);
    if (again.size() == text.size()) break;
    text = std::move(again);
  }
  std::string fresh = record_read_ <= text.size() ? text.substr(record_read_) : std::string();
  record_read_ = text.size();
  return fresh;
}

bool SimDriverTest::LoadIsFree() {
  CSimClient client = CSimClient::ConnectTcp(sim_.port());
  if (!client.connected() || !client.Send("SIM:FAULT NONE;*OPC?\n")) return false;
  const bool served = client.ReadUntil("\r\n", 3000).has_value();
  Received();  // the probe's own bytes are not the driver's
  return served;
}
