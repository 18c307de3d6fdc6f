// A test of the driver against its own simulated load: the modules registered
// in a private registry, the load recording every byte it receives, and a
// driver object created for the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../driver/quobel_test_support.h"
#include "registered_modules.h"
#include "sim_instrument_process.h"

inline constexpr HRESULT kNotConnected = MakeHResult(0x8004701D);
inline constexpr HRESULT kIoError = MakeHResult(0x80044214);
inline constexpr HRESULT kNullPointer = MakeHResult(0x80047058);

class SimDriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the load (recording into the test's file).
  void StartSim(SimInstrumentOptions options = {});
  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
  std::wstring TcpResource() const { return Wide(sim_.TcpResourceName()); }

  // A new driver object in load_, replacing any earlier one.
  void NewDriver();
  HRESULT Init(const std::wstring& resource, bool id_query, bool reset, const wchar_t* options);
  // Init on the load's socket with the cache off; asserts success and forgets
  // what Initialize sent.
  void Connect(const wchar_t* options = L"Cache=false");
  IQuobel* load() { return load_.Get(); }
  IIviDriverUtility* utility() { return load_.Get(); }
  IIoSession& session() { return *load_->GetIoSession(); }

  // Every byte the load received since the last call, once it has read them
  // all: a "*OPC?" exchange on a connection of its own marks the end.
  std::string Received();
  // True when the load serves a new controller, so that no session holds the
  // connection (it serves one at a time). Ends any fault mode.
  bool LoadIsFree();

  CRegisteredModules modules_{CRegisteredModules::Modules::kVisaComAndDriver};
  CSimInstrumentProcess sim_;
  ComPtr<Quobel> load_;
  std::string record_path_;
  size_t record_read_ = 0;
};
