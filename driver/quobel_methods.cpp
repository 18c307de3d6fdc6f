// The ten model methods of IQuobel: their frames and hooks, and the model's
// error query.
#include <cmath>
#include <string>

#include "contracts/keep_timeout.h"
#include "driver/enum_tables.h"
#include "contracts/name_text.h"
#include "driver/quobel.h"
#include "iosession/i_io_session.h"

namespace {

// "No error." for 0; any other code is named: "Instrument error 5.".
std::wstring ErrorQueryText(LONG code) {
  // For example, -3 gives "Instrument error -3."; std::to_wstring keeps the sign.
  return code == 0 ? std::wstring(L"No error.") : L"Instrument error " + std::to_wstring(code) + L".";
}

}  // namespace

// Only the two level entries are touched. When Find yields null because a level has no entry, that
// level is skipped.
void Quobel::InvalidateLevels() {
  for (QuobelProperty level : {QuobelProperty::LevelA, QuobelProperty::LevelB}) {
    if (ICacheEntry* entry = AttributeCache().Find(CacheKey(level))) entry->Invalidate();
  }
}

// Runs the hook inside the method's command frame, passing the mode as an int format argument.
// When the call succeeds and caching is on, both level entries are then invalidated, so neither
// keeps the value the hook just set.
HRESULT Quobel::ConfigureModeFrame(QuobelModeEnum mode) {
  const HRESULT hr = RunMethodCommand(QuobelMethod::ConfigureMode, [&] { return ConfigureModeImpl(mode); },
                                   static_cast<int>(mode));
  if (SUCCEEDED(hr) && IsCacheEnabled()) InvalidateLevels();
  return hr;
}

// A mode change leaves the input off, 600 W mode off, range High and both
// levels reset; the cache records that before the exchange and takes it back
// when the exchange fails.
HRESULT Quobel::ConfigureModeImpl(QuobelModeEnum mode) {
  // Constant resistance starts both levels at 400.0; every other mode starts them at 0.0.
  const double level = mode == QuobelModeConstantResistance ? 400.0 : 0.0;
  PropertyEntry<QuobelProperty::LevelA>()->SetValue(level);
  PropertyEntry<QuobelProperty::LevelB>()->SetValue(level);
  WriteCached<QuobelProperty::InputEnabled>(VARIANT_FALSE);
  WriteCached<QuobelProperty::Enable600WMode>(VARIANT_FALSE);
  PropertyEntry<QuobelProperty::OperatingMode>()->SetValue(mode);
  PropertyEntry<QuobelProperty::OperatingRange>()->SetValue(QuobelRangeHigh);
  // While simulating, the cache is the only state, so the exchange is skipped and the cached
  // values stand.
  if (IsSimulating()) return S_OK;
  const HRESULT hr = WriteCommandNoPoll();
  // A failed write invalidates all six entries set above, so that none of them claims a state the
  // instrument may not be in.
  if (FAILED(hr)) {
    for (QuobelProperty claimed : {QuobelProperty::LevelA, QuobelProperty::LevelB, QuobelProperty::InputEnabled,
                                   QuobelProperty::Enable600WMode, QuobelProperty::OperatingMode,
                                   QuobelProperty::OperatingRange}) {
      AttributeCache().Find(CacheKey(claimed))->Invalidate();
    }
  }
  return hr;
}

// A query passes no format argument to the frame.
HRESULT Quobel::QueryModeFrame(QuobelModeEnum* val) {
  return RunMethodCommand(QuobelMethod::QueryMode, [&] { return QueryModeImpl(val); });
}

HRESULT Quobel::QueryModeImpl(QuobelModeEnum* val) {
  if (IsSimulating()) {
    // The result of TryGetValue is ignored: the simulated query returns S_OK whether or not a mode
    // was cached.
    PropertyEntry<QuobelProperty::OperatingMode>()->TryGetValue(val);
    return S_OK;
  }
  std::wstring reply;
  // The hook reads the reply as a string itself, using the row's command and the kept timeout,
  // because ModeFromReply must match the reply against a mode.
  const HRESULT hr = GetIoSession()->QueryStringNoPoll(MethodCommand(QuobelMethod::QueryMode).command, &reply, kKeepTimeout);
  if (FAILED(hr)) return hr;
  const std::wstring_view trimmed = TrimWhiteSpace(reply);
  // When the reply matches a mode, the query's own success code is returned.
  if (ModeFromReply(trimmed, val)) return hr;
  // For example, a reply of XYZ is reported as: Unexpected value 'XYZ' for enum 'QuobelModeEnum'.
  return GetErrorReporter()->ReportUnexpectedResponse(L"Unexpected value '" + std::wstring(trimmed) +
                                                      L"' for enum 'QuobelModeEnum'.");
}

HRESULT Quobel::MeasureVoltageFrame(double* val) {
  return RunMethodCommand(QuobelMethod::MeasureVoltage, [&] { return MeasureVoltageImpl(val); });
}
HRESULT Quobel::MeasureVoltageImpl(double* val) {
  // While simulating, a voltage measurement answers 10.0; otherwise the value comes from a query
  // to the instrument.
  return SimulatedOrQuery<MethodId::IQuobel_MeasureVoltage>(val, 10.0);
}

HRESULT Quobel::MeasureCurrentFrame(double* val) {
  return RunMethodCommand(QuobelMethod::MeasureCurrent, [&] { return MeasureCurrentImpl(val); });
}
// While simulating, a current measurement answers 8.0.
HRESULT Quobel::MeasureCurrentImpl(double* val) { return SimulatedOrQuery<MethodId::IQuobel_MeasureCurrent>(val, 8.0); }

// NaN or an infinity is reported before the frame runs, so no command is formatted or sent. The
// report names the method taken from the call context and the parameter SlewRate.
HRESULT Quobel::ConfigureSlewRateFrame(double slew_rate) {
  // No range applies, but a non-finite rate never reaches the instrument.
  if (!std::isfinite(slew_rate)) return ReportInvalidValue(GetCallContext().MethodName(), L"SlewRate", slew_rate);
  return RunMethodCommand(QuobelMethod::ConfigureSlewRate, [&] { return ConfigureSlewRateImpl(slew_rate); }, slew_rate);
}
// The value is unused here because the frame has already received it as the format argument.
HRESULT Quobel::ConfigureSlewRateImpl(double) { return IsSimulating() ? S_OK : WriteCommand(); }

HRESULT Quobel::QuerySlewRateFrame(double* val) {
  return RunMethodCommand(QuobelMethod::QuerySlewRate, [&] { return QuerySlewRateImpl(val); });
}
HRESULT Quobel::QuerySlewRateImpl(double* val) {
  // While simulating, the slew rate query answers 10000.0.
  return SimulatedOrQuery<MethodId::IQuobel_QuerySlewRate>(val, 10000.0);
}

// The same follow-up as in ConfigureModeFrame: a successful range change invalidates both cached
// levels when caching is on.
HRESULT Quobel::ConfigureRangeFrame(QuobelRangeEnum range) {
  const HRESULT hr = RunMethodCommand(QuobelMethod::ConfigureRange, [&] { return ConfigureRangeImpl(range); },
                                   static_cast<int>(range));
  if (SUCCEEDED(hr) && IsCacheEnabled()) InvalidateLevels();
  return hr;
}

HRESULT Quobel::ConfigureRangeImpl(QuobelRangeEnum range) {
  CCacheEntry<QuobelRangeEnum>* entry = PropertyEntry<QuobelProperty::OperatingRange>();
  // The new range is cached first, so while simulating it stands as the answer to later QueryRange
  // calls.
  entry->SetValue(range);
  if (IsSimulating()) return S_OK;
  // The mode decides whether the range may change; one that could not be read
  // decides nothing, and nothing is sent.
  QuobelModeEnum mode = QuobelModeConstantCurrent;
  // The mode is read through the COM getter, so it runs a full entry of its own, nested inside
  // this one.
  HRESULT hr = static_cast<IQuobel*>(this)->get_OperatingMode(&mode);
  if (SUCCEEDED(hr)) {
    // In constant-power mode the change is refused with an invalid-value report that names Range
    // and the mode; in any other mode the frame's pending command is written.
    hr = mode == QuobelModeConstantPower ? GetErrorReporter()->ReportCurrentInvalidValue(L"Range", ModeName(mode), L"")
                                         : WriteCommand();
  }
  // A refused or failed change must not leave the cache claiming the new range.
  if (FAILED(hr)) entry->Invalidate();
  return hr;
}

HRESULT Quobel::QueryRangeFrame(QuobelRangeEnum* val) {
  return RunMethodCommand(QuobelMethod::QueryRange, [&] { return QueryRangeImpl(val); });
}

HRESULT Quobel::QueryRangeImpl(QuobelRangeEnum* val) {
  // Outside simulation, the reply is parsed by the query command. While simulating, the cached
  // range answers; ConfigureRange sets it, and ConfigureMode sets it to High.
  if (!IsSimulating()) return QueryCommand(val);
  PropertyEntry<QuobelProperty::OperatingRange>()->TryGetValue(val);
  return S_OK;
}

HRESULT Quobel::QueryInputTripRegisterFrame(SHORT* val) {
  return RunMethodCommand(QuobelMethod::QueryInputTripRegister, [&] { return QueryInputTripRegisterImpl(val); });
}
HRESULT Quobel::QueryInputTripRegisterImpl(SHORT* val) {
  // Both register queries answer 0 while simulating.
  return SimulatedOrQuery<MethodId::IQuobel_QueryInputTripRegister>(val, SHORT{0});
}

HRESULT Quobel::QueryInputStateRegisterFrame(SHORT* val) {
  return RunMethodCommand(QuobelMethod::QueryInputStateRegister, [&] { return QueryInputStateRegisterImpl(val); });
}
HRESULT Quobel::QueryInputStateRegisterImpl(SHORT* val) {
  return SimulatedOrQuery<MethodId::IQuobel_QueryInputStateRegister>(val, SHORT{0});
}

// The answer is the instrument's error register; a failed exchange answers 0.
HRESULT Quobel::ErrorQueryImpl(LONG* code, BSTR* message) {
  // The incoming message is freed and cleared before anything can fail, so an early return never
  // leaves the caller holding a freed string.
  SysFreeString(*message);
  *message = nullptr;
  *code = 0;
  HRESULT hr = S_OK;
  // While simulating, no query is made and the code stays 0.
  if (!IsSimulating()) hr = GetIoSession()->QueryfNoPoll(L"EER?", L"%d", code);
  // A failed query resets the code to 0, so the message built below always matches the code handed
  // out.
  if (FAILED(hr)) *code = 0;
  // A failed copy returns its own error before any report is made.
  RETURN_IF_FAILED(CopyOut(ErrorQueryText(*code), message));
  // A failed exchange still hands out 0 and "No error.", but returns the result of the
  // unexpected-response report.
  return FAILED(hr) ? GetErrorReporter()->ReportUnexpectedResponse(L"") : S_OK;
}
