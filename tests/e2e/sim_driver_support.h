// A test of the driver object, linked in, against its own simulated load: the
// VISA-COM component registered in a private registry, the load recording
// every byte it receives, and a driver object created for the test.
#pragma once

#include <string>

#include "platform/text_encoding.h"
#include "quobel_test_support.h"
#include "sim_client_support.h"
#include "sim_load_fixture.h"

inline constexpr HRESULT kNotConnected = MakeHResult(0x8004701D);
inline constexpr HRESULT kIoError = MakeHResult(0x80044214);
inline constexpr HRESULT kNullPointer = MakeHResult(0x80047058);

// The bytes as pairs of hexadecimal digits, as the load's "SIM:ANSWER" takes them.
inline std::wstring HexBytes(const std::string& bytes) { return NarrowToWide(HexDigits(bytes)); }

class SimDriverTest : public SimLoadTest {
 protected:
  SimDriverTest() : SimLoadTest(CRegisteredModules::Modules::kVisaCom) {}
  void TearDown() override;

  // A new driver object in load_, replacing any earlier one.
  void NewDriver();
  HRESULT Init(const std::wstring& resource, bool id_query, bool reset, const wchar_t* options);
  // Init on the load's socket with the cache off; asserts success and forgets
  // what Initialize sent.
  void Connect(const wchar_t* options = L"Cache=false");
  IQuobel* load() { return load_.Get(); }
  IIviDriverUtility* utility() { return load_.Get(); }
  IIoSession& session() { return *load_->GetIoSession(); }

  ComPtr<Quobel> load_;
};

// A driver on the load in conductance mode with its input on, where the load
// draws a current other than its voltage: a reading taken for the other one
// shows.
class SimReadingsTest : public SimDriverTest {
 protected:
  // Sets that state and keeps the two readings.
  void TakeDistinctReadings();
  // `rounds` of MeasureVoltage and MeasureCurrent, each with its own reading.
  void ExpectOwnReadings(int rounds);

  double volts_ = -1;
  double amps_ = -1;
};
