/*
 * Builds the driver-test fixtures on the simulated load. Connect starts the load if needed,
 * creates a driver on demand and initializes it on the load's socket. TakeDistinctReadings keeps a
 * voltage and a current that ExpectOwnReadings then compares each later measurement against.
 */
#include "sim_driver_support.h"

#include "contracts/keep_timeout.h"

void SimDriverTest::TearDown() {
  load_.Reset();
  SimLoadTest::TearDown();
}

void SimDriverTest::NewDriver() {
  load_.Reset();
  load_ = NewQuobel();
}

// Reuses the driver already in load_ when there is one, so Init after NewDriver or after a Close
// works on that same object.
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

void SimReadingsTest::TakeDistinctReadings() {
  ASSERT_EQ(session().WriteStringNoPoll(std::wstring(L"MODE G;INP 1;A 0.25"), true, kKeepTimeout), S_OK);
  ASSERT_EQ(load()->MeasureVoltage(&volts_), S_OK);
  ASSERT_EQ(load()->MeasureCurrent(&amps_), S_OK);
  ASSERT_NE(volts_, amps_);
}

void SimReadingsTest::ExpectOwnReadings(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    SCOPED_TRACE(i);
    double volts = -1;
    double amps = -1;
    EXPECT_EQ(load()->MeasureVoltage(&volts), S_OK);
    EXPECT_EQ(volts, volts_);
    EXPECT_EQ(load()->MeasureCurrent(&amps), S_OK);
    EXPECT_EQ(amps, amps_);
  }
}
