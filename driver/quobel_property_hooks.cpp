// The hooks of the IQuobel properties: the instrument exchanges behind the
// property frame, and the level rules.
#include <algorithm>

#include "contracts/keep_timeout.h"
#include "driver/enum_tables.h"
#include "driver/name_text.h"
#include "driver/quobel.h"
#include "iosession/i_io_session.h"

namespace {

struct LevelLimits {
  double minimum;
  double maximum;
};

// Limits by mode and range (High, Low); power mode ignores the range and
// widens to 600 W when that mode is on.
bool LookUpLevelLimits(QuobelModeEnum mode, QuobelRangeEnum range, bool watts600, LevelLimits* limits) {
  static constexpr LevelLimits kByModeAndRange[][2] = {
      {{0, 80}, {0, 8}},       // constant current
      {{0, 400}, {0, 400}},    // constant power (600 W mode below)
      {{2, 400}, {0.04, 10}},  // constant resistance
      {{0, 40}, {0, 1}},       // constant conductance
      {{0, 80}, {0, 8}},       // constant voltage
  };
  if (mode < 0 || mode > QuobelModeConstantVoltage) return false;
  if (mode == QuobelModeConstantPower) {
    *limits = {0, watts600 ? 600.0 : 400.0};
    return true;
  }
  if (range != QuobelRangeHigh && range != QuobelRangeLow) return false;
  *limits = kByModeAndRange[mode][range];
  return true;
}

}  // namespace

HRESULT Quobel::ApplyLevelRules(double value, const wchar_t* parameter) {
  IQuobel* self = this;
  QuobelModeEnum mode = QuobelModeConstantCurrent;
  QuobelRangeEnum range = QuobelRangeHigh;
  VARIANT_BOOL watts600 = VARIANT_FALSE;
  // Limits are looked up only from values that were actually read.
  RETURN_IF_FAILED(self->get_OperatingMode(&mode));
  RETURN_IF_FAILED(self->QueryMode(&mode));
  RETURN_IF_FAILED(self->get_OperatingRange(&range));
  RETURN_IF_FAILED(self->get_Enable600WMode(&watts600));
  LevelLimits limits{};
  if (!LookUpLevelLimits(mode, range, watts600 != VARIANT_FALSE, &limits) || !(value >= limits.minimum) ||
      !(value <= limits.maximum)) {
    return GetErrorReporter()->ReportCurrentInvalidValue(parameter, ModeName(mode), L"");
  }
  return WriteCommand();
}

// The input state is read as text: "INP 1" and "INP 0" are the only answers.
// Any other answer fails the query, so the session goes out of step.
HRESULT Quobel::get_InputEnabledImpl(VARIANT_BOOL* val) {
  return OwnQuery(kKeepTimeout, [&](IIoSession& session) {
    std::wstring reply;
    RETURN_IF_FAILED(
        session.QueryStringNoPoll(PropertyRow(QuobelProperty::InputEnabled).get_command, &reply, kKeepTimeout));
    const std::wstring_view trimmed = TrimWhiteSpace(reply);
    if (trimmed == L"INP 1" || trimmed == L"INP 0") {
      *val = ToVariantBool(trimmed == L"INP 1");
      return S_OK;
    }
    return ReportUnexpectedEnumValue(*GetErrorReporter(), trimmed, L"VARIANT_BOOL");
  });
}

HRESULT Quobel::put_InputEnabledImpl(VARIANT_BOOL) { return WriteCommandNoPoll(); }

HRESULT Quobel::get_LevelAImpl(double* val) {
  if (IsSimulating()) return AnswerSimulated<QuobelProperty::LevelA>(val);
  return QueryCommand(val);
}

HRESULT Quobel::put_LevelAImpl(double val) {
  if (IsSimulating()) {
    PropertyEntry<QuobelProperty::LevelA>()->SetValue(val);
    return S_OK;
  }
  return ApplyLevelRules(val, L"LevelA");
}

HRESULT Quobel::put_LevelBImpl(double val) { return IsSimulating() ? S_OK : ApplyLevelRules(val, L"LevelB"); }

HRESULT Quobel::get_OperatingRangeImpl(QuobelRangeEnum*) { return S_OK; }
HRESULT Quobel::put_OperatingRangeImpl(QuobelRangeEnum) { return S_OK; }

HRESULT Quobel::get_LevelBImpl(double* val) { return QueryCommand(val); }

// The plain properties query with their reply format and write their command.
#define QUOBEL_HOOKS_Plain(Name, Type)                                                                      \
  HRESULT Quobel::get_##Name##Impl(Type* val) { return QueryMemberValue<MethodId::IQuobel_get_##Name>(val); } \
  HRESULT Quobel::put_##Name##Impl(Type) { return WriteCommand(); }
#define QUOBEL_HOOKS_Own(Name, Type)
#define QUOBEL_PLAIN_PROPERTY_HOOKS(Name, Type, Hooks, ...) QUOBEL_HOOKS_##Hooks(Name, Type)
QUOBEL_PROPERTIES(QUOBEL_PLAIN_PROPERTY_HOOKS)
#undef QUOBEL_PLAIN_PROPERTY_HOOKS
#undef QUOBEL_HOOKS_Own
#undef QUOBEL_HOOKS_Plain
