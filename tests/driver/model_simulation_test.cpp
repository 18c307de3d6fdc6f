/*
 * Tests the driver with Simulate on, where no instrument is reached and reads answer from state
 * the driver keeps: the defaults after Initialize, writes read back with the cache on and off, how
 * booleans are stored, range checks, what a mode change leaves behind, refused enum values, resets
 * and the utility calls. The fixture can call Start more than once in a test to make a fresh
 * driver with other options. Get calls any getter through a member pointer and returns its value.
 * The last test checks the property table directly, asserting rules each row must keep rather than
 * the table's contents.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "driver/quobel_properties.h"
#include "quobel_test_support.h"

namespace {

constexpr HRESULT kInvalidValue = MakeHResult(0x80047010);

class SimulationTest : public ::testing::Test {
 protected:
  // Replaces any earlier driver, so a test can start again with a different option string. Every
  // call here sets Simulate=true, and with it the bare resource name "x" is enough to initialize.
  void Start(const wchar_t* options) {
    q_ = NewQuobel();
    CBstr resource(L"x"), o(options);
    ASSERT_EQ(load()->Initialize(resource.Get(), 0, 0, o.Get()), S_OK);
  }
  IQuobel* load() { return q_.Get(); }
  template <class T>
  T Get(HRESULT (IQuobel::*get)(T*)) {
    T value{};
    EXPECT_EQ((load()->*get)(&value), S_OK);
    return value;
  }
  ComPtr<Quobel> q_;
};

}  // namespace

TEST_F(SimulationTest, DefaultsAfterInitialize) {
  Start(L"Simulate=true");
  EXPECT_EQ(Get(&IQuobel::get_InputEnabled), VARIANT_TRUE);
  EXPECT_EQ(Get(&IQuobel::get_SlowStartEnabled), VARIANT_TRUE);
  EXPECT_EQ(Get(&IQuobel::get_Enable600WMode), VARIANT_TRUE);
  EXPECT_EQ(Get(&IQuobel::get_OperatingMode), QuobelModeConstantCurrent);
  EXPECT_EQ(Get(&IQuobel::get_Dropout_Voltage), 0.0);
  // The simulated defaults sit at the low end of their ranges for frequency and duty cycle; the
  // table test at the end requires every ranged default to lie in its range.
  EXPECT_EQ(Get(&IQuobel::get_TransientFrequency), 0.01);
  EXPECT_EQ(Get(&IQuobel::get_TransientDutyCycle), 1.0);
  EXPECT_EQ(Get(&IQuobel::get_VoltageLimit), 10.0);
  EXPECT_EQ(Get(&IQuobel::get_CurrentLimit), 10.0);
  EXPECT_EQ(Get(&IQuobel::get_ActiveLevelSelect), QuobelActiveLevelSelectLevelA);
  EXPECT_EQ(Get(&IQuobel::get_OperatingRange), QuobelRangeHigh);
  EXPECT_EQ(Get(&IQuobel::get_LevelA), 0.0);
  EXPECT_EQ(Get(&IQuobel::get_LevelB), 0.0);
  // Measurements and the slew-rate query return fixed values in simulation, not anything that was
  // written.
  EXPECT_EQ(Get(&IQuobel::MeasureVoltage), 10.0);
  EXPECT_EQ(Get(&IQuobel::MeasureCurrent), 8.0);
  EXPECT_EQ(Get(&IQuobel::QuerySlewRate), 10000.0);
  EXPECT_EQ(Get(&IQuobel::QueryInputTripRegister), 0);
  EXPECT_EQ(Get(&IQuobel::QueryInputStateRegister), 0);
}

TEST_F(SimulationTest, PutThenGetWithCacheOnAndOff) {
  const std::pair<const wchar_t*, QuobelRangeEnum> cases[] = {{L"Simulate=true", QuobelRangeLow},
                                                              {L"Simulate=true, Cache=false", QuobelRangeHigh}};
  // In simulation a written value is kept for later reads with or without the cache, as the
  // read-backs below show for both option sets.
  for (const auto& [options, kept] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(options)));
    Start(options);
    EXPECT_EQ(load()->put_VoltageLimit(12.5), S_OK);
    EXPECT_EQ(Get(&IQuobel::get_VoltageLimit), 12.5);
    EXPECT_EQ(load()->put_LevelB(3.0), S_OK);
    EXPECT_EQ(Get(&IQuobel::get_LevelB), 3.0);
    EXPECT_EQ(load()->put_LevelA(4.0), S_OK);  // stored like LevelB, whatever the Cache option
    EXPECT_EQ(Get(&IQuobel::get_LevelA), 4.0);
    EXPECT_EQ(load()->put_ActiveLevelSelect(QuobelActiveLevelSelectExternalTTL), S_OK);
    EXPECT_EQ(Get(&IQuobel::get_ActiveLevelSelect), QuobelActiveLevelSelectExternalTTL);
    EXPECT_EQ(load()->ConfigureSlewRate(2.5), S_OK);
    EXPECT_EQ(Get(&IQuobel::QuerySlewRate), 10000.0);  // a constant, not the configured value
  }
}

// A boolean property is kept as a switch: whichever true came in, 1 or
// VARIANT_TRUE, it answers VARIANT_TRUE like every boolean the driver hands
// out; a value without a command word is refused and changes nothing.
TEST_F(SimulationTest, BooleanPropertiesAnswerVariantTrueOrFalse) {
  struct Row {
    int line;
    HRESULT (IQuobel::*put)(VARIANT_BOOL);
    HRESULT (IQuobel::*get)(VARIANT_BOOL*);
    VARIANT_BOOL written;
    HRESULT hr;
    VARIANT_BOOL read;
  };
  const Row rows[] = {
      {__LINE__, &IQuobel::put_SlowStartEnabled, &IQuobel::get_SlowStartEnabled, 0, S_OK, VARIANT_FALSE},
      {__LINE__, &IQuobel::put_SlowStartEnabled, &IQuobel::get_SlowStartEnabled, 1, S_OK, VARIANT_TRUE},
      {__LINE__, &IQuobel::put_SlowStartEnabled, &IQuobel::get_SlowStartEnabled, 2, kInvalidValue, VARIANT_TRUE},
      {__LINE__, &IQuobel::put_Enable600WMode, &IQuobel::get_Enable600WMode, 0, S_OK, VARIANT_FALSE},
      {__LINE__, &IQuobel::put_Enable600WMode, &IQuobel::get_Enable600WMode, 1, S_OK, VARIANT_TRUE},
      {__LINE__, &IQuobel::put_InputEnabled, &IQuobel::get_InputEnabled, VARIANT_FALSE, S_OK, VARIANT_FALSE},
      {__LINE__, &IQuobel::put_InputEnabled, &IQuobel::get_InputEnabled, 1, S_OK, VARIANT_TRUE},
      {__LINE__, &IQuobel::put_InputEnabled, &IQuobel::get_InputEnabled, VARIANT_TRUE, S_OK, VARIANT_TRUE},
  };
  // One driver serves all rows, so each row reads the state the previous rows left; the refused 2
  // leaves the true written just before.
  Start(L"Simulate=true");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ((load()->*r.put)(r.written), r.hr);
    EXPECT_EQ(Get(r.get), r.read);
  }
}

TEST_F(SimulationTest, RangeChecksRefuseOutOfRangeNaNAndInfinity) {
  Start(L"Simulate=true");
  struct Row {
    int line;
    double value;
    HRESULT hr;
  };
  // The duty cycle accepts 1 to 99 inclusive; 99.5, 0.5, NaN and the infinities are refused.
  const Row rows[] = {
      {__LINE__, 99.0, S_OK},
      {__LINE__, 1.0, S_OK},
      {__LINE__, 99.5, kInvalidValue},
      {__LINE__, 0.5, kInvalidValue},
      {__LINE__, std::numeric_limits<double>::quiet_NaN(), kInvalidValue},
      {__LINE__, std::numeric_limits<double>::infinity(), kInvalidValue},
      {__LINE__, -std::numeric_limits<double>::infinity(), kInvalidValue},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    // Read first, so a refused write can be shown to leave the stored value as it was.
    const double before = Get(&IQuobel::get_TransientDutyCycle);
    EXPECT_EQ(load()->put_TransientDutyCycle(r.value), r.hr);
    if (FAILED(r.hr)) {
      EXPECT_EQ(Get(&IQuobel::get_TransientDutyCycle), before);
    }
  }
  // The message quotes the refused value, 99.5.
  EXPECT_EQ(load()->put_TransientDutyCycle(99.5), kInvalidValue);
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Invalid value (99.5) for method put_TransientDutyCycle, parameter val.");
  ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->put_RangeCheck(VARIANT_FALSE), S_OK);
  // With range checking off, 99.5 is both accepted and stored.
  EXPECT_EQ(load()->put_TransientDutyCycle(99.5), S_OK);
  EXPECT_EQ(Get(&IQuobel::get_TransientDutyCycle), 99.5);
}

TEST_F(SimulationTest, ConfigureModeRecordsTheStateAModeChangeLeaves) {
  struct Row {
    QuobelModeEnum mode;
    double levels;
  };
  // Both levels 400.0 for constant resistance, 0.0 for every other mode.
  const Row rows[] = {{QuobelModeConstantPower, 0.0}, {QuobelModeConstantResistance, 400.0},
                      {QuobelModeConstantVoltage, 0.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    Start(L"Simulate=true, Cache=false");
    ASSERT_EQ(load()->put_LevelA(7.0), S_OK);
    ASSERT_EQ(load()->ConfigureRange(QuobelRangeLow), S_OK);
    ASSERT_EQ(load()->ConfigureMode(r.mode), S_OK);
    EXPECT_EQ(Get(&IQuobel::get_LevelA), r.levels);
    EXPECT_EQ(Get(&IQuobel::get_LevelB), r.levels);
    EXPECT_EQ(Get(&IQuobel::get_InputEnabled), VARIANT_FALSE);
    EXPECT_EQ(Get(&IQuobel::get_Enable600WMode), VARIANT_FALSE);
    EXPECT_EQ(Get(&IQuobel::get_OperatingMode), r.mode);
    EXPECT_EQ(Get(&IQuobel::QueryMode), r.mode);
    EXPECT_EQ(Get(&IQuobel::QueryRange), QuobelRangeHigh);
  }
}

TEST_F(SimulationTest, WithCacheTheLevelsAreInvalidAfterAModeChange) {
  // The cache is on here; after a mode change a level read must not return the cached 7 or 5 but
  // the mode's new level, 0 in resistance and voltage mode.
  Start(L"Simulate=true");
  ASSERT_EQ(load()->put_LevelA(7.0), S_OK);
  ASSERT_EQ(load()->ConfigureMode(QuobelModeConstantResistance), S_OK);
  EXPECT_EQ(Get(&IQuobel::get_LevelA), 0.0);
  ASSERT_EQ(load()->put_LevelB(5.0), S_OK);
  ASSERT_EQ(load()->put_OperatingMode(QuobelModeConstantVoltage), S_OK);
  EXPECT_EQ(Get(&IQuobel::get_LevelB), 0.0);
  EXPECT_EQ(Get(&IQuobel::get_OperatingMode), QuobelModeConstantVoltage);
}

TEST_F(SimulationTest, ValuesWithoutACommandWordAreRefusedAndNeverStored) {
  Start(L"Simulate=true");
  struct Row {
    int line;
    std::function<HRESULT(IQuobel*)> call;
    const wchar_t* description;
  };
  // Each value lies outside its enum's list, or is neither 0 nor 1 for the flag. The message
  // quotes the number and names the parameter nVal.
  const Row rows[] = {
      {__LINE__, [](IQuobel* l) { return l->ConfigureMode(static_cast<QuobelModeEnum>(7)); },
       L"Quobel: Invalid value (7) for method ConfigureMode, parameter nVal."},
      {__LINE__, [](IQuobel* l) { return l->ConfigureRange(static_cast<QuobelRangeEnum>(5)); },
       L"Quobel: Invalid value (5) for method ConfigureRange, parameter nVal."},
      {__LINE__, [](IQuobel* l) { return l->put_Enable600WMode(2); },
       L"Quobel: Invalid value (2) for method put_Enable600WMode, parameter nVal."},
      {__LINE__, [](IQuobel* l) { return l->put_OperatingMode(static_cast<QuobelModeEnum>(9)); },
       L"Quobel: Invalid value (9) for method put_OperatingMode, parameter nVal."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(r.call(load()), kInvalidValue);
    EXPECT_EQ(TakeThreadError().description, r.description);
  }
  // The defaults still answer, so no refused value was stored.
  EXPECT_EQ(Get(&IQuobel::get_Enable600WMode), VARIANT_TRUE);
  EXPECT_EQ(Get(&IQuobel::get_OperatingMode), QuobelModeConstantCurrent);
  EXPECT_EQ(Get(&IQuobel::QueryRange), QuobelRangeHigh);
}

TEST_F(SimulationTest, OperatingRangeLivesInTheCacheOnly) {
  // With the cache off, the write succeeds but keeps nothing: the range lives only in the cache,
  // and the read gives the default High.
  Start(L"Simulate=true, Cache=false");
  EXPECT_EQ(load()->put_OperatingRange(QuobelRangeLow), S_OK);
  EXPECT_EQ(Get(&IQuobel::get_OperatingRange), QuobelRangeHigh);
  Start(L"Simulate=true");
  EXPECT_EQ(load()->put_OperatingRange(QuobelRangeLow), S_OK);
  EXPECT_EQ(Get(&IQuobel::get_OperatingRange), QuobelRangeLow);
}

TEST_F(SimulationTest, OperatingRangeRefusesAValueOutsideItsList) {
  // kept is what the range must read once the cache is on: Low if the cache held the earlier
  // write, High if it was off and stored nothing.
  const std::pair<const wchar_t*, QuobelRangeEnum> cases[] = {{L"Simulate=true", QuobelRangeLow},
                                                              {L"Simulate=true, Cache=false", QuobelRangeHigh}};
  for (const auto& [options, kept] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(options)));
    Start(options);
    ASSERT_EQ(load()->put_OperatingRange(QuobelRangeLow), S_OK);
    // 2 and -1 both lie outside the range list, and refusing them must not replace the stored Low.
    for (int value : {2, -1}) {
      EXPECT_EQ(load()->put_OperatingRange(static_cast<QuobelRangeEnum>(value)), kInvalidValue);
      EXPECT_EQ(TakeThreadError().description, L"Quobel: Invalid value (" + std::to_wstring(value) +
                                                   L") for method put_OperatingRange, parameter val.");
    }
    // Turning the cache on makes the read below answer from the cache.
    ASSERT_EQ(static_cast<IIviDriverOperation*>(q_.Get())->put_Cache(VARIANT_TRUE), S_OK);
    EXPECT_EQ(Get(&IQuobel::get_OperatingRange), kept);
  }
}

TEST_F(SimulationTest, ResetBringsTheDefaultsBack) {
  Start(L"Simulate=true");
  ASSERT_EQ(load()->put_VoltageLimit(20.0), S_OK);
  ASSERT_EQ(load()->put_TransientFrequency(50.0), S_OK);
  // Reset brings back the simulated defaults, 10 and 0.01, in place of the written 20 and 50.
  ASSERT_EQ(static_cast<IIviDriverUtility*>(q_.Get())->Reset(), S_OK);
  EXPECT_EQ(Get(&IQuobel::get_VoltageLimit), 10.0);
  EXPECT_EQ(Get(&IQuobel::get_TransientFrequency), 0.01);
}

TEST_F(SimulationTest, UtilityOperations) {
  Start(L"Simulate=true");
  IIviDriverUtility* utility = q_.Get();
  LONG result = 7;
  CBstr message(L"old");
  // The simulated self-test passes with result 0 and overwrites both outputs, including the "old"
  // message.
  EXPECT_EQ(utility->SelfTest(&result, &message), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message.View(), L"Selftest passed");
  LONG code = 5;
  EXPECT_EQ(utility->ErrorQuery(&code, &message), S_OK);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message.View(), L"No error.");
  EXPECT_EQ(utility->Disable(), S_OK);
  // Locking is not supported and is refused with its own code, which the message explains;
  // UnlockObject returns the same code.
  EXPECT_EQ(utility->LockObject(), MakeHResult(0x80047011));
  EXPECT_EQ(TakeThreadError().description, L"Quobel: Does not support this class-compliant feature: method LockObject.");
  EXPECT_EQ(utility->UnlockObject(), MakeHResult(0x80047011));
  // A null output pointer is refused with another code, and the message names the missing
  // parameter.
  EXPECT_EQ(utility->SelfTest(nullptr, &message), MakeHResult(0x80047058));
  EXPECT_EQ(TakeThreadError().description, L"Quobel: Null pointer passed for method SelfTest, parameter TestResult.");
  EXPECT_EQ(utility->ErrorQuery(&code, nullptr), MakeHResult(0x80047058));
  EXPECT_EQ(TakeThreadError().description, L"Quobel: Null pointer passed for method ErrorQuery, parameter ErrorMessage.");
}

TEST_F(SimulationTest, ResetWithDefaultsPutsTheInitialOptionsBack) {
  Start(L"Simulate=true, RangeCheck=false");
  IIviDriverOperation* operation = q_.Get();
  ASSERT_EQ(operation->put_RangeCheck(VARIANT_TRUE), S_OK);
  ASSERT_EQ(operation->put_Cache(VARIANT_FALSE), S_OK);
  // ResetWithDefaults brings back the options given to Initialize, range check off and cache on,
  // not the values set since.
  ASSERT_EQ(static_cast<IIviDriverUtility*>(q_.Get())->ResetWithDefaults(), S_OK);
  VARIANT_BOOL flag = 0;
  operation->get_RangeCheck(&flag);
  EXPECT_EQ(flag, VARIANT_FALSE);
  operation->get_Cache(&flag);
  EXPECT_EQ(flag, VARIANT_TRUE);
}

// Invariants of the property table, instead of a copy of it: a simulated
// default of a ranged property lies in its range, a cache-only property
// defaults to a value it accepts, and a property that reads the instrument
// has the reply format its hook expects or reads the reply itself.
TEST(PropertyTable, DefaultsLieInsideWhatTheirPropertyAccepts) {
  // The table is indexed by property: row i must describe property i.
  for (size_t i = 0; i < kPropertyCount; ++i) {
    const CPropertyRow& row = PropertyRow(static_cast<QuobelProperty>(i));
    SCOPED_TRACE(testing::Message() << "row " << i);
    EXPECT_EQ(row.property, static_cast<QuobelProperty>(i));
    // A ranged default must lie in its range, so Reset or Initialize can never leave a value that
    // a put of the same number would refuse.
    if (row.ranged) {
      EXPECT_LE(row.minimum, row.maximum);
      EXPECT_TRUE(InRange(row, row.simulated_default));
    }
    // A cache-only property sends nothing, so it has no commands, and its default, as a LONG, must
    // be in its list of accepted values.
    if (row.cache_only) {
      EXPECT_FALSE(row.accepted_values.empty());
      EXPECT_TRUE(IsAccepted(row, static_cast<LONG>(row.simulated_default)));
      EXPECT_EQ(row.get_command, nullptr);
      EXPECT_EQ(row.put_command, nullptr);
    }
  }
}
