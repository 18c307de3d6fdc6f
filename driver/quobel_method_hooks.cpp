// The hooks of the ten model methods of IQuobel, and the model's error query.
#include <string>

#include "contracts/keep_timeout.h"
#include "driver/enum_tables.h"
#include "driver/name_text.h"
#include "driver/quobel.h"
#include "iosession/i_io_session.h"

namespace {

// "No error." for 0; any other code is named: "Instrument error 5.".
std::wstring ErrorQueryText(LONG code) {
  return code == 0 ? std::wstring(L"No error.") : L"Instrument error " + std::to_wstring(code) + L".";
}

}  // namespace

void Quobel::InvalidateLevels() {
  for (QuobelProperty level : {QuobelProperty::LevelA, QuobelProperty::LevelB}) {
    if (ICacheEntry* entry = AttributeCache().Find(CacheKey(level))) entry->Invalidate();
  }
}

// A mode change leaves the input off, 600 W mode off, range High and both
// levels reset; the cache records that before the exchange and takes it back
// when the exchange fails.
HRESULT Quobel::ConfigureModeImpl(QuobelModeEnum mode) {
  const double level = mode == QuobelModeConstantResistance ? 400.0 : 0.0;
  PropertyEntry<QuobelProperty::LevelA>()->SetValue(level);
  PropertyEntry<QuobelProperty::LevelB>()->SetValue(level);
  WriteCached<QuobelProperty::InputEnabled>(VARIANT_FALSE);
  WriteCached<QuobelProperty::Enable600WMode>(VARIANT_FALSE);
  PropertyEntry<QuobelProperty::OperatingMode>()->SetValue(mode);
  PropertyEntry<QuobelProperty::OperatingRange>()->SetValue(QuobelRangeHigh);
  if (IsSimulating()) return S_OK;
  const HRESULT hr = WriteCommandNoPoll();
  if (FAILED(hr)) {
    for (QuobelProperty claimed : {QuobelProperty::LevelA, QuobelProperty::LevelB, QuobelProperty::InputEnabled,
                                   QuobelProperty::Enable600WMode, QuobelProperty::OperatingMode,
                                   QuobelProperty::OperatingRange}) {
      AttributeCache().Find(CacheKey(claimed))->Invalidate();
    }
  }
  return hr;
}

HRESULT Quobel::QueryModeImpl(QuobelModeEnum* val) {
  if (IsSimulating()) {
    PropertyEntry<QuobelProperty::OperatingMode>()->TryGetValue(val);
    return S_OK;
  }
  // A reply that names no mode fails the query, so the session goes out of
  // step: a second line may follow it.
  return OwnQuery(kKeepTimeout, [&](IIoSession& session) {
    std::wstring reply;
    const HRESULT hr =
        session.QueryStringNoPoll(ModelMethodRow(QuobelMethod::QueryMode).command, &reply, kKeepTimeout);
    if (FAILED(hr)) return hr;
    const std::wstring_view trimmed = TrimWhiteSpace(reply);
    if (ModeFromReply(trimmed, val)) return hr;
    return ReportUnexpectedEnumValue(*GetErrorReporter(), trimmed, L"QuobelModeEnum");
  });
}

HRESULT Quobel::ConfigureRangeImpl(QuobelRangeEnum range) {
  CCacheEntry<QuobelRangeEnum>* entry = PropertyEntry<QuobelProperty::OperatingRange>();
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

HRESULT Quobel::QueryRangeImpl(QuobelRangeEnum* val) {
  if (!IsSimulating()) return QueryCommand(val);
  PropertyEntry<QuobelProperty::OperatingRange>()->TryGetValue(val);
  return S_OK;
}

// The plain methods send their command, or query with their reply format and
// answer their row's simulated answer while simulating.
#define QUOBEL_PLAIN_HOOK_In(Name, Type) \
  HRESULT Quobel::Name##Impl(Type) { return IsSimulating() ? S_OK : WriteCommand(); }
#define QUOBEL_PLAIN_HOOK_Out(Name, Type)                                                 \
  HRESULT Quobel::Name##Impl(Type* val) {                                                 \
    const double simulated = ModelMethodRow(QuobelMethod::Name).simulated_answer;         \
    return SimulatedOrQuery<MethodId::IQuobel_##Name>(val, static_cast<Type>(simulated)); \
  }
#define QUOBEL_HOOK_Plain(Name, Direction, Type) QUOBEL_PLAIN_HOOK_##Direction(Name, Type)
#define QUOBEL_HOOK_Own(Name, Direction, Type)
#define QUOBEL_PLAIN_METHOD_HOOKS(Name, Direction, Type, Parameter, Hooks, ...) \
  QUOBEL_HOOK_##Hooks(Name, Direction, Type)
QUOBEL_MODEL_METHODS(QUOBEL_PLAIN_METHOD_HOOKS)
#undef QUOBEL_PLAIN_METHOD_HOOKS
#undef QUOBEL_HOOK_Own
#undef QUOBEL_HOOK_Plain
#undef QUOBEL_PLAIN_HOOK_Out
#undef QUOBEL_PLAIN_HOOK_In

// The answer is the instrument's error register; a failed exchange answers 0.
HRESULT Quobel::ErrorQueryImpl(LONG* code, BSTR* message) {
  SysFreeString(*message);
  *message = nullptr;
  *code = 0;
  HRESULT hr = S_OK;
  if (!IsSimulating()) {
    hr = OwnQuery(kKeepTimeout, [&](IIoSession& session) { return session.QueryfNoPoll(L"EER?", L"%d", code); });
  }
  if (FAILED(hr)) *code = 0;
  RETURN_IF_FAILED(CopyOut(ErrorQueryText(*code), message));
  return FAILED(hr) ? GetErrorReporter()->ReportUnexpectedResponse(L"") : S_OK;
}
