// A test against the simulated load: the modules registered in a private
// registry and the load recording every byte it receives, started by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "registered_modules.h"
#include "sim_instrument_process.h"

class SimLoadTest : public ::testing::Test {
 protected:
  explicit SimLoadTest(CRegisteredModules::Modules modules) : modules_(modules) {}
  void SetUp() override;
  void TearDown() override;

  // Starts the load (recording into the test's file).
  void StartSim(SimInstrumentOptions options = {});
  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
  std::wstring TcpResource() const { return Wide(sim_.TcpResourceName()); }

  // Every byte the load received since the last call, once it has read all
  // that was sent to its TCP port.
  std::string Received();
  // True when the load serves a new controller, so that no session holds the
  // connection (it serves one at a time). Ends any fault mode.
  bool LoadIsFree();

  CRegisteredModules modules_;
  CSimInstrumentProcess sim_;
  std::string record_path_;
  size_t record_read_ = 0;
};
