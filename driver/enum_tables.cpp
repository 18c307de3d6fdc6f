/*
 * Builds the driver's enumeration converters as function-local statics and picks one for a type
 * name and a member key. FindKind maps the type name, in any case, to a kind; the first row of
 * kConverterRows with that kind and a matching member gives the converter. FormatEnumValue and
 * ParseEnumValue go through that lookup and report an unknown type or a missing value or word
 * through the IErrorReporter. QUOBEL_MODES feeds the mode converter, the mode-name converter and
 * ModeFromReply, so a mode added to the list reaches all three.
 */
#include "driver/enum_tables.h"

#include <iterator>

#include "driver/name_text.h"
#include "platform/reply_insert.h"
#include "quobel_enums.h"

namespace {

// ---- The tables. Each is built on its first use. ----

// Written: 1 and -1 (VARIANT_TRUE) give "1". Read: "1" gives -1, the later
// entry winning.
const IEnumCommandConverter& BooleanConverter() {
  // The one table sits under model "", so CModelBasedMap::Find falls back to it for any model
  // name.
  static const CEnumCommandConverter<SHORT> converter(
      GetModelFamilyMap(), {CEnumCommand<SHORT>(L"", {{1, {L"1"}}, {-1, {L"1"}}, {0, {L"0"}}})});
  return converter;
}

// The modes: value, command word, constant name. The mode converter, the
// mode names and QueryMode's replies all come from this one table.
#define QUOBEL_MODES(X)                  \
  X(QuobelModeConstantCurrent, L"C")     \
  X(QuobelModeConstantPower, L"P")       \
  X(QuobelModeConstantResistance, L"R")  \
  X(QuobelModeConstantConductance, L"G") \
  X(QuobelModeConstantVoltage, L"V")

// The mode rows as a constexpr array, so ModeFromReply can scan them without building a converter.
struct ModeRow {
  QuobelModeEnum value;
  std::wstring_view word;
};

constexpr ModeRow kModes[] = {
#define QUOBEL_MODE_ROW(value, word) {value, word},
    QUOBEL_MODES(QUOBEL_MODE_ROW)
#undef QUOBEL_MODE_ROW
};

const IEnumCommandConverter& ModeConverter() {
#define QUOBEL_MODE_ENTRY(value, word) {value, {word}},
  // Each mode has a single word, so every word reads back to its own value; the table under ""
  // serves every model.
  static const CEnumCommandConverter<QuobelModeEnum> converter(
      GetModelFamilyMap(), {CEnumCommand<QuobelModeEnum>(L"", {QUOBEL_MODES(QUOBEL_MODE_ENTRY)})});
#undef QUOBEL_MODE_ENTRY
  return converter;
}

// QueryMode parses its reply itself; its table answers nothing.
const IEnumCommandConverter& EmptyModeConverter() {
  // An empty entry list leaves both maps empty: ToCommand and FromCommand fail for every input,
  // and MaxEnumLength(L"Mode", L"IQuobel.QueryMode") gives 0.
  static const CEnumCommandConverter<QuobelModeEnum> converter(GetModelFamilyMap(),
                                                               {CEnumCommand<QuobelModeEnum>(L"", {})});
  return converter;
}

const IEnumCommandConverter& LevelSelectConverter() {
  static const CEnumCommandConverter<QuobelActiveLevelSelectEnum> converter(
      GetModelFamilyMap(),
      {CEnumCommand<QuobelActiveLevelSelectEnum>(L"", {{QuobelActiveLevelSelectLevelA, {L"A"}},
                                                       {QuobelActiveLevelSelectLevelB, {L"B"}},
                                                       {QuobelActiveLevelSelectTransient, {L"T"}},
                                                       {QuobelActiveLevelSelectExternalVoltage, {L"V"}},
                                                       {QuobelActiveLevelSelectExternalTTL, {L"E"}}})});
  return converter;
}

const IEnumCommandConverter& RangeConverter() {
  // Reading trims white space at both ends first, so the reply " 1 " gives QuobelRangeLow.
  static const CEnumCommandConverter<QuobelRangeEnum> converter(
      GetModelFamilyMap(),
      {CEnumCommand<QuobelRangeEnum>(L"", {{QuobelRangeHigh, {L"0"}}, {QuobelRangeLow, {L"1"}}})});
  return converter;
}

// ---- The lookup: type name -> kind, then (kind, member) -> converter. ----

enum class EnumKind { Boolean, Mode, ActiveLevelSelect, Range };

struct TypeNameRow {
  std::wstring_view name;
  EnumKind kind;
};

// Several spellings name one kind, and FindKind ignores case, so "quobelmodeenum" also finds Mode.
constexpr TypeNameRow kTypeNames[] = {
    {L"VARIANT_BOOL", EnumKind::Boolean},
    {L"Mode", EnumKind::Mode},
    {L"QuobelModeEnum", EnumKind::Mode},
    {L"QuobelMode", EnumKind::Mode},
    {L"ModeEnum", EnumKind::Mode},
    {L"ActiveLevelSelect", EnumKind::ActiveLevelSelect},
    {L"QuobelActiveLevelSelectEnum", EnumKind::ActiveLevelSelect},
    {L"QuobelActiveLevelSelect", EnumKind::ActiveLevelSelect},
    {L"ActiveLevelSelectEnum", EnumKind::ActiveLevelSelect},
    {L"Range", EnumKind::Range},
    {L"QuobelRangeEnum", EnumKind::Range},
    {L"QuobelRange", EnumKind::Range},
    {L"RangeEnum", EnumKind::Range},
};

// any_member true matches every key; otherwise member must equal the key, ignoring case.
struct ConverterRow {
  EnumKind kind;
  bool any_member;
  std::wstring_view member;  // when not any_member; "" is the empty key
  const IEnumCommandConverter& (*converter)();
};

// First matching row wins; a kind/member pair without a row has no converter.
constexpr ConverterRow kConverterRows[] = {
    {EnumKind::Boolean, true, L"", &BooleanConverter},
    {EnumKind::Mode, false, L"", &ModeConverter},
    {EnumKind::Mode, false, L"IQuobel.ConfigureMode", &ModeConverter},
    {EnumKind::Mode, false, L"IQuobel.QueryMode", &EmptyModeConverter},
    {EnumKind::Mode, false, L"IQuobel.OperatingMode", &ModeConverter},
    {EnumKind::ActiveLevelSelect, false, L"", &LevelSelectConverter},
    {EnumKind::ActiveLevelSelect, false, L"IQuobel.ActiveLevelSelect", &LevelSelectConverter},
    {EnumKind::Range, false, L"", &RangeConverter},
    {EnumKind::Range, false, L"IQuobel.ConfigureRange", &RangeConverter},
    {EnumKind::Range, false, L"IQuobel.QueryRange", &RangeConverter},
};

// A linear scan that returns the first matching row's kind, or null for a name not in kTypeNames.
const EnumKind* FindKind(std::wstring_view type_name) {
  for (const TypeNameRow& row : kTypeNames) {
    if (EqualsIgnoreCase(row.name, type_name)) return &row.kind;
  }
  return nullptr;
}

// The type name goes in quotes into the detail; the HRESULT is whatever ReportUnrecoverableFailure
// returns.
HRESULT ReportUnknownType(IErrorReporter& reporter, std::wstring_view type_name) {
  std::wstring detail = L"Unrecognized enum name '";
  detail.append(type_name).append(L"'.");
  return reporter.ReportUnrecoverableFailure(detail);
}

}  // namespace

// Example: ("Range", "iquobel.queryrange") finds kind Range, passes the Boolean and Mode rows, and
// matches the QueryRange row, giving RangeConverter. ("Range", "IQuobel.ConfigureMode") matches no
// Range row and returns null.
const IEnumCommandConverter* GetEnumCommandConverter(std::wstring_view type_name, std::wstring_view member_key) {
  const EnumKind* kind = FindKind(type_name);
  if (kind == nullptr) return nullptr;
  for (const ConverterRow& row : kConverterRows) {
    if (row.kind == *kind && (row.any_member || EqualsIgnoreCase(row.member, member_key))) {
      return &row.converter();
    }
  }
  return nullptr;
}

const IEnumNameConverter& GetModeNameConverter() {
// L## #value turns each enumerator's identifier into its wide-string name, so the names follow the
// QUOBEL_MODES list.
#define QUOBEL_MODE_NAME(value, word) {value, L## #value},
  static const CEnumNameConverter<QuobelModeEnum> converter({QUOBEL_MODES(QUOBEL_MODE_NAME)});
#undef QUOBEL_MODE_NAME
  return converter;
}

std::wstring ModeName(LONG mode) {
  std::wstring name;
  // ToName's result is ignored; on failure name stays empty.
  GetModeNameConverter().ToName(mode, &name);
  return name;
}

bool ModeFromReply(std::wstring_view reply, QuobelModeEnum* mode) {
  constexpr std::wstring_view kPrefix = L"MODE ";
  if (!reply.starts_with(kPrefix)) return false;
  for (const ModeRow& row : kModes) {
    // The whole rest after the prefix must equal the word, case-sensitive and untrimmed: "MODE G"
    // gives QuobelModeConstantConductance, while "MODE G " gives false. *mode is left unchanged on
    // false.
    if (reply.substr(kPrefix.size()) == row.word) {
      *mode = row.value;
      return true;
    }
  }
  return false;
}

const CModelFamilyMap& GetModelFamilyMap() {
  static const CModelFamilyMap families({{L"QuobelP", L"DefaultFamily"}});
  return families;
}

bool IsKnownModel(std::wstring_view model) { return GetModelFamilyMap().IsKnownModel(model); }

bool IsModelInFamily(std::wstring_view model, std::wstring_view family) {
  return GetModelFamilyMap().IsModelInFamily(model, family);
}

HRESULT FormatEnumValue(IErrorReporter& reporter, std::wstring_view type_name, std::wstring_view member_key,
                        std::wstring_view model, LONG value, std::wstring* command) {
  // A null output returns E_POINTER before any lookup and makes no report.
  if (command == nullptr) return E_POINTER;
  const IEnumCommandConverter* converter = GetEnumCommandConverter(type_name, member_key);
  if (converter == nullptr) return ReportUnknownType(reporter, type_name);
  std::wstring word;
  // The word goes into a local first, so *command is left unchanged when the table lacks the
  // value.
  if (!converter->ToCommand(model, value, &word)) {
    // The value is printed with "%d", always under the parameter name "nVal", for the current
    // method.
    return reporter.ReportCurrentInvalidLongValue(L"nVal", value, "%d", L"");
  }
  *command = std::move(word);
  return S_OK;
}

HRESULT ParseEnumValue(IErrorReporter& reporter, std::wstring_view type_name, std::wstring_view member_key,
                       std::wstring_view model, std::wstring_view reply, LONG* value) {
  if (value == nullptr) return E_POINTER;
  const IEnumCommandConverter* converter = GetEnumCommandConverter(type_name, member_key);
  if (converter == nullptr) return ReportUnknownType(reporter, type_name);
  // FromCommand trims the reply, but the report quotes the reply as received.
  if (!converter->FromCommand(model, reply, value)) return ReportUnexpectedEnumValue(reporter, reply, type_name);
  return S_OK;
}

HRESULT ReportUnexpectedEnumValue(IErrorReporter& reporter, std::wstring_view reply, std::wstring_view type_name) {
  std::wstring detail = L"Unexpected value '";
  detail.append(ReplyInsert(reply)).append(L"' for enum '").append(type_name).append(L"'.");
  return reporter.ReportUnexpectedResponse(detail);
}

LONG MaxEnumLength(std::wstring_view type_name, std::wstring_view member_key) {
  const IEnumCommandConverter* converter = GetEnumCommandConverter(type_name, member_key);
  // 0 both when no converter answers and when the converter's table is empty.
  return converter == nullptr ? 0 : converter->GetMaxLength();
}
