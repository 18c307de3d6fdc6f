// The ten model methods of IQuobel: their frames and hooks, and the model's
// error query.
#include <cmath>
#include <string>

#include "driver/enum_tables.h"
#include "driver/name_text.h"
#include "driver/quobel.h"
#include "iosession/i_io_session.h"

namespace {

constexpr LONG kKeepSessionTimeout = -2;
constexpr const wchar_t* kModeReplies[] = {L"MODE C", L"MODE P", L"MODE R", L"MODE G", L"MODE V"};

std::wstring ModeName(LONG mode) {
  std::wstring name;
  GetModeNameConverter().ToName(mode, &name);
  return name;
}

// "No error." for 0; any other code is named: "Instrument error 5.".
std::wstring ErrorQueryText(LONG code) {
  return code == 0 ? std::wstring(L"No error.") : L"Instrument error " + std::to_wstring(code) + L".";
}

}  // namespace

void Quobel::InvalidateLevels() {
  for (const wchar_t* key : {L"IQuobel.LevelA", L"IQuobel.LevelB"}) {
    if (ICacheEntry* entry = AttributeCache().Find(key)) entry->Invalidate();
  }
}

HRESULT Quobel::ConfigureModeFrame(QuobelModeEnum mode) {
  const HRESULT hr = FormatAndCall(L"MODE %{QuobelModeEnum}s", nullptr, [&] { return ConfigureModeImpl(mode); },
                                   static_cast<int>(mode));
  if (SUCCEEDED(hr) && IsCacheEnabled()) InvalidateLevels();
  return hr;
}

// A mode change leaves the input off, 600 W mode off, range High and both
// levels reset; the cache records that before the exchange and takes it back
// when the exchange fails.
HRESULT Quobel::ConfigureModeImpl(QuobelModeEnum mode) {
  const double level = mode == QuobelModeConstantResistance ? 400.0 : 0.0;
  GetCacheEntry<double>(L"IQuobel.LevelA")->SetValue(level);
  GetCacheEntry<double>(L"IQuobel.LevelB")->SetValue(level);
  GetCacheEntry<VARIANT_BOOL>(L"IQuobel.InputEnabled")->SetValue(VARIANT_FALSE);
  GetCacheEntry<VARIANT_BOOL>(L"IQuobel.Enable600WMode")->SetValue(VARIANT_FALSE);
  GetCacheEntry<QuobelModeEnum>(L"IQuobel.OperatingMode")->SetValue(mode);
  GetCacheEntry<QuobelRangeEnum>(L"IQuobel.OperatingRange")->SetValue(QuobelRangeHigh);
  if (IsSimulating()) return S_OK;
  const HRESULT hr = WriteCommandNoPoll();
  if (FAILED(hr)) {
    for (const wchar_t* key : {L"IQuobel.LevelA", L"IQuobel.LevelB", L"IQuobel.InputEnabled",
                               L"IQuobel.Enable600WMode", L"IQuobel.OperatingMode", L"IQuobel.OperatingRange"}) {
      AttributeCache().Find(key)->Invalidate();
    }
  }
  return hr;
}

HRESULT Quobel::QueryModeFrame(QuobelModeEnum* val) {
  return FormatAndCall(L"MODE?", nullptr, [&] { return QueryModeImpl(val); });
}

HRESULT Quobel::QueryModeImpl(QuobelModeEnum* val) {
  if (IsSimulating()) {
    GetCacheEntry<QuobelModeEnum>(L"IQuobel.OperatingMode")->TryGetValue(val);
    return S_OK;
  }
  std::wstring reply;
  const HRESULT hr = GetIoSession()->QueryStringNoPoll(std::wstring(L"MODE?"), &reply, kKeepSessionTimeout);
  if (FAILED(hr)) return hr;
  const std::wstring_view trimmed = TrimWhiteSpace(reply);
  for (size_t mode = 0; mode < std::size(kModeReplies); ++mode) {
    if (trimmed == kModeReplies[mode]) {
      *val = static_cast<QuobelModeEnum>(mode);
      return hr;
    }
  }
  return GetErrorReporter()->ReportUnexpectedResponse(L"Unexpected value '" + std::wstring(trimmed) +
                                                      L"' for enum 'QuobelModeEnum'.");
}

HRESULT Quobel::MeasureVoltageFrame(double* val) {
  return FormatAndCall(L"V?", L"%lg", [&] { return MeasureVoltageImpl(val); });
}
HRESULT Quobel::MeasureVoltageImpl(double* val) { return SimulatedOrQuery(val, 10.0); }

HRESULT Quobel::MeasureCurrentFrame(double* val) {
  return FormatAndCall(L"I?", L"%lg", [&] { return MeasureCurrentImpl(val); });
}
HRESULT Quobel::MeasureCurrentImpl(double* val) { return SimulatedOrQuery(val, 8.0); }

HRESULT Quobel::ConfigureSlewRateFrame(double slew_rate) {
  // No range applies, but a non-finite rate never reaches the instrument.
  if (!std::isfinite(slew_rate)) return ReportInvalidValue(GetCallContext().MethodName(), L"SlewRate", slew_rate);
  return FormatAndCall(L"SLEW %0.15lg", nullptr, [&] { return ConfigureSlewRateImpl(slew_rate); }, slew_rate);
}
HRESULT Quobel::ConfigureSlewRateImpl(double) { return IsSimulating() ? S_OK : WriteCommand(); }

HRESULT Quobel::QuerySlewRateFrame(double* val) {
  return FormatAndCall(L"SLEW?", L"SLEW %lg", [&] { return QuerySlewRateImpl(val); });
}
HRESULT Quobel::QuerySlewRateImpl(double* val) { return SimulatedOrQuery(val, 10000.0); }

HRESULT Quobel::ConfigureRangeFrame(QuobelRangeEnum range) {
  const HRESULT hr = FormatAndCall(L"RANGE %{QuobelRangeEnum}s", nullptr, [&] { return ConfigureRangeImpl(range); },
                                   static_cast<int>(range));
  if (SUCCEEDED(hr) && IsCacheEnabled()) InvalidateLevels();
  return hr;
}

HRESULT Quobel::ConfigureRangeImpl(QuobelRangeEnum range) {
  CCacheEntry<QuobelRangeEnum>* entry = GetCacheEntry<QuobelRangeEnum>(L"IQuobel.OperatingRange");
  entry->SetValue(range);
  if (IsSimulating()) return S_OK;
  // The mode decides whether the range may change; one that could not be read
  // decides nothing, and nothing is sent.
  QuobelModeEnum mode = QuobelModeConstantCurrent;
  HRESULT hr = static_cast<IQuobel*>(this)->get_OperatingMode(&mode);
  if (SUCCEEDED(hr)) {
    hr = mode == QuobelModeConstantPower ? GetErrorReporter()->ReportCurrentInvalidValue(L"Range", ModeName(mode), L"")
                                         : WriteCommand();
  }
  // A refused or failed change must not leave the cache claiming the new range.
  if (FAILED(hr)) entry->Invalidate();
  return hr;
}

HRESULT Quobel::QueryRangeFrame(QuobelRangeEnum* val) {
  return FormatAndCall(L"RANGE?", L"RANGE %{QuobelRangeEnum}s", [&] { return QueryRangeImpl(val); });
}

HRESULT Quobel::QueryRangeImpl(QuobelRangeEnum* val) {
  if (!IsSimulating()) return QueryCommand(-2, val);
  GetCacheEntry<QuobelRangeEnum>(L"IQuobel.OperatingRange")->TryGetValue(val);
  return S_OK;
}

HRESULT Quobel::QueryInputTripRegisterFrame(SHORT* val) {
  return FormatAndCall(L"ITR?", L"%hd", [&] { return QueryInputTripRegisterImpl(val); });
}
HRESULT Quobel::QueryInputTripRegisterImpl(SHORT* val) { return SimulatedOrQuery<SHORT>(val, 0); }

HRESULT Quobel::QueryInputStateRegisterFrame(SHORT* val) {
  return FormatAndCall(L"ISR?", L"%hd", [&] { return QueryInputStateRegisterImpl(val); });
}
HRESULT Quobel::QueryInputStateRegisterImpl(SHORT* val) { return SimulatedOrQuery<SHORT>(val, 0); }

// The answer is the instrument's error register; a failed exchange answers 0.
HRESULT Quobel::ErrorQueryImpl(LONG* code, BSTR* message) {
  SysFreeString(*message);
  *message = nullptr;
  *code = 0;
  HRESULT hr = S_OK;
  if (!IsSimulating()) hr = GetIoSession()->QueryfNoPoll(L"EER?", L"%d", code);
  if (FAILED(hr)) *code = 0;
  RETURN_IF_FAILED(CopyOut(ErrorQueryText(*code), message));
  return FAILED(hr) ? GetErrorReporter()->ReportUnexpectedResponse(L"") : S_OK;
}
