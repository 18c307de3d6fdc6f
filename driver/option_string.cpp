/*
 * Parses the Initialize option string into COptionSettings. ParseOptionString splits off the
 * DRIVERSETUP part with FindDriverSetup and hands it to ProcessDriverSetup, then feeds the plain
 * part's pairs to ProcessInitOption; both halves split their text with ParseNameValueList. Known
 * plain options set a CDriverOptions flag through the member pointers of kFlags, and known
 * DRIVERSETUP items run their kItems function against an ItemTarget that may forward to a trace
 * sink. Both paths record pairs under case-folded keys, which GetInitOption and
 * GetDriverSetupOption read back, and processing stops at the first failing HRESULT.
 */
#include "driver/option_string.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "driver/name_text.h"

namespace {

// ---- Words and numbers of option values. ----

struct BooleanWord {
  std::wstring_view word;
  bool value;
};

// Each word is compared through EqualsIgnoreCase against the whole value, so a value with extra
// text such as "1.0" matches no row.
constexpr BooleanWord kBooleanWords[] = {
    {L"true", true}, {L"vi_true", true}, {L"1", true}, {L"false", false}, {L"vi_false", false}, {L"0", false},
};

// Leaves *value untouched when no row matches, so callers set a default first and rely only on the
// return.
bool ParseBooleanWord(std::wstring_view text, bool* value) {
  for (const BooleanWord& row : kBooleanWords) {
    if (EqualsIgnoreCase(row.word, text)) {
      *value = row.value;
      return true;
    }
  }
  return false;
}

// ---- The six option flags. ----

struct FlagRow {
  std::wstring_view key;  // lower-case
  // A member pointer, so one loop in ProcessInitOption can set whichever flag the row names.
  bool CDriverOptions::*flag;
};

// Keys must stay lower-case because ProcessInitOption compares them exactly with the case-folded
// name.
constexpr FlagRow kFlags[] = {
    {L"cache", &CDriverOptions::Cache},
    {L"interchangecheck", &CDriverOptions::InterchangeCheck},
    {L"queryinstrstatus", &CDriverOptions::QueryInstrumentStatus},
    {L"rangecheck", &CDriverOptions::RangeCheck},
    {L"recordcoercions", &CDriverOptions::RecordCoercions},
    {L"simulate", &CDriverOptions::Simulate},
};

HRESULT ProcessInitOption(IErrorReporter& reporter, std::wstring_view name, std::wstring_view value,
                          COptionSettings* settings) {
  // Both can arrive empty from ParseNameValueList: in " =x" the name trims to nothing, and in "a=
  // ,b" the value run is a single blank.
  if (name.empty()) return reporter.ReportInvalidLongValue(L"ProcessInitOption", L"strNameIn", 0, "%d", L"");
  if (value.empty()) return reporter.ReportInvalidLongValue(L"ProcessInitOption", L"strValueIn", 0, "%d", L"");
  // Only the name is case-folded; the value keeps its case for the map, and ParseBooleanWord
  // ignores case itself.
  const std::wstring key = FoldCase(TrimWhiteSpace(name));
  const std::wstring_view word = TrimWhiteSpace(value);
  // The loop goes on after a match, but the keys are distinct, so at most one row applies.
  for (const FlagRow& row : kFlags) {
    if (row.key != key) continue;
    bool on = false;
    // Returning here skips the map update below, so a rejected flag value leaves both the flag and
    // the map as they were.
    if (!ParseBooleanWord(word, &on)) return reporter.ReportUnknownOptionValue(word, L"");
    settings->options.*row.flag = on;
  }
  // Reached for unknown names too. In "Cache=1, cache=0" the two pairs fold to the same key, so
  // Cache ends false and the map holds "0".
  settings->option_map.insert_or_assign(key, std::wstring(word));
  return S_OK;
}

// ---- The DRIVERSETUP items. ----

struct ItemTarget {
  IErrorReporter& reporter;
  COptionSettings& settings;
  // Null when no sink is given; the Apply functions then skip the setter and return S_OK.
  ITraceSettingsSink* trace;
};

HRESULT ApplyBoolean(ItemTarget& target, std::wstring_view value, HRESULT (ITraceSettingsSink::*set)(bool)) {
  bool on = false;
  if (!ParseBooleanWord(value, &on)) return target.reporter.ReportUnknownOptionValue(value, L"");
  // The word is checked before the null test, so a bad Trace value fails even without a sink.
  return target.trace ? (target.trace->*set)(on) : S_OK;
}

HRESULT ApplyNumber(ItemTarget& target, std::wstring_view value, HRESULT (ITraceSettingsSink::*set)(LONG)) {
  // No word is refused here: the text goes through ParseLeadingInteger and its result goes
  // straight to the setter.
  return target.trace ? (target.trace->*set)(ParseLeadingInteger(value)) : S_OK;
}

HRESULT ApplyText(ItemTarget& target, std::wstring_view value,
                  HRESULT (ITraceSettingsSink::*set)(std::wstring_view)) {
  return target.trace ? (target.trace->*set)(value) : S_OK;
}

struct ItemRow {
  std::wstring_view key;  // lower-case
  // Each row's captureless lambda converts to this plain function pointer, which lets kItems be
  // constexpr.
  HRESULT (*apply)(ItemTarget& target, std::wstring_view value);
};

constexpr ItemRow kItems[] = {
    {L"model",
     [](ItemTarget& t, std::wstring_view v) {
       // Model is kept in the settings, not sent to the sink, so it takes effect even when trace
       // is null.
       t.settings.model = v;
       return S_OK;
     }},
    {L"trace", [](ItemTarget& t, std::wstring_view v) { return ApplyBoolean(t, v, &ITraceSettingsSink::SetTrace); }},
    {L"tracename",
     [](ItemTarget& t, std::wstring_view v) { return ApplyText(t, v, &ITraceSettingsSink::SetTraceName); }},
    {L"tracesizemax",
     [](ItemTarget& t, std::wstring_view v) { return ApplyNumber(t, v, &ITraceSettingsSink::SetTraceSizeMax); }},
    {L"tracearray",
     [](ItemTarget& t, std::wstring_view v) { return ApplyBoolean(t, v, &ITraceSettingsSink::SetTraceArray); }},
    {L"tracearraysizemax",
     [](ItemTarget& t, std::wstring_view v) { return ApplyNumber(t, v, &ITraceSettingsSink::SetTraceArraySizeMax); }},
    {L"tracesaveinterval",
     [](ItemTarget& t, std::wstring_view v) { return ApplyNumber(t, v, &ITraceSettingsSink::SetTraceSaveInterval); }},
    {L"tracetransform",
     [](ItemTarget& t, std::wstring_view v) { return ApplyText(t, v, &ITraceSettingsSink::SetTraceTransform); }},
};

// Unlike ProcessInitOption, this does not trim the value again and does not refuse an empty name
// or value.
HRESULT ProcessDriverSetupItem(ItemTarget& target, std::wstring_view name, std::wstring_view value) {
  const std::wstring key = FoldCase(TrimWhiteSpace(name));
  HRESULT hr = S_OK;
  for (const ItemRow& row : kItems) {
    // hr keeps the result of the matching row; an unknown key leaves S_OK.
    if (row.key == key) hr = row.apply(target, value);
  }
  // Recorded whatever the item did, a failure included.
  target.settings.driver_setup_map.insert_or_assign(key, std::wstring(value));
  return hr;
}

// ---- Finding the DRIVERSETUP part. ----

size_t FindIgnoreCase(std::wstring_view text, std::wstring_view word) {
  if (word.size() > text.size()) return std::wstring_view::npos;
  // A linear scan that returns the first position, so the earliest occurrence decides.
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (EqualsIgnoreCase(text.substr(at, word.size()), word)) return at;
  }
  return std::wstring_view::npos;
}

struct DriverSetupSplit {
  size_t keyword;  // where the plain part ends
  size_t body;     // where the DRIVERSETUP text starts
};

std::optional<DriverSetupSplit> FindDriverSetup(std::wstring_view text) {
  constexpr std::wstring_view kWithEquals = L"DRIVERSETUP=";
  constexpr std::wstring_view kWithBlank = L"DRIVERSETUP ";
  // The "=" form is searched over the whole text first, so "DriverSetup = x, DriverSetup=y" splits
  // at the second keyword even though the first comes earlier.
  if (const size_t at = FindIgnoreCase(text, kWithEquals); at != std::wstring_view::npos) {
    return DriverSetupSplit{at, at + kWithEquals.size()};
  }
  const size_t at = FindIgnoreCase(text, kWithBlank);
  if (at == std::wstring_view::npos) return std::nullopt;
  // Blanks after the keyword are skipped; only an "=" or the end of the text makes it the keyword.
  size_t next = at + kWithBlank.size();
  while (next < text.size() && IsWhiteSpace(text[next])) ++next;
  // At the end of the text the body is empty, so ProcessDriverSetup receives an empty text and
  // only clears its map.
  if (next == text.size()) return DriverSetupSplit{at, next};
  if (text[next] == L'=') return DriverSetupSplit{at, next + 1};
  return std::nullopt;  // "DRIVERSETUP x": a word of the plain part, not the keyword
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to) {
  std::wstring result;
  size_t at = 0;
  // The search resumes after each replacement, so replaced text is never scanned again. std::find
  // is case-sensitive, so "numphases:" is left unchanged.
  for (size_t found = text.find(from); found != std::wstring_view::npos; found = text.find(from, at)) {
    result.append(text.substr(at, found - at)).append(to);
    at = found + from.size();
  }
  return result.append(text.substr(at));
}

bool IsPairSeparator(wchar_t c) { return c == L',' || c == L'='; }

// The name is folded the same way as the stored keys. A missing name and a name recorded with a
// blank value both give the empty string.
std::wstring LookUp(const OptionMap& map, std::wstring_view name) {
  const auto it = map.find(FoldCase(name));
  return it == map.end() ? std::wstring() : it->second;
}

}  // namespace

NameValueList ParseNameValueList(std::wstring_view text) {
  NameValueList pairs;
  // Maps each exact name to its slot in pairs, so a repeated name overwrites in place and the
  // output keeps the order of first appearance.
  std::map<std::wstring, size_t, std::less<>> index;
  size_t at = 0;
  while (at < text.size()) {
    if (IsPairSeparator(text[at])) {
      ++at;
      continue;
    }
    // A match starting anywhere in this run needs the run to end in "=" and a
    // non-empty run after it; otherwise no position of the run can start one.
    const size_t name_end = text.find_first_of(L",=", at);
    // No separator is left, so the remaining run has no "=" and can give no pair.
    if (name_end == std::wstring_view::npos) break;
    if (text[name_end] == L',') {
      at = name_end + 1;
      continue;
    }
    const size_t value_begin = name_end + 1;
    // The value runs to the next separator or the end. In "a=b=c" it stops at the second "=",
    // giving a=b; the scan then steps over that "=" and finds no "=" after "c".
    const size_t value_end = std::min(text.find_first_of(L",=", value_begin), text.size());
    // Equal bounds mean the "=" was followed directly by a separator or the end, as in "a=" or
    // "a=,b=2"; no pair is made there.
    if (value_end > value_begin) {
      std::wstring name(TrimWhiteSpace(text.substr(at, name_end - at)));
      std::wstring value(TrimWhiteSpace(text.substr(value_begin, value_end - value_begin)));
      const auto [it, inserted] = index.try_emplace(name, pairs.size());
      if (inserted) {
        pairs.emplace_back(std::move(name), std::move(value));
      } else {
        pairs[it->second].second = std::move(value);
      }
    }
    // Restarts at the separator that ended the value, so the first branch of the loop steps over
    // it.
    at = value_end;
  }
  return pairs;
}

HRESULT ProcessDriverSetup(IErrorReporter& reporter, std::wstring_view text, COptionSettings* settings,
                           ITraceSettingsSink* trace) {
  // The DRIVERSETUP map and text are replaced on every call, while the flags and model keep
  // whatever earlier calls set.
  settings->driver_setup_map.clear();
  settings->driver_setup = text;
  ItemTarget target{reporter, *settings, trace};
  // ':' is not a separator, so the colon form is rewritten before splitting; "NumPhases:3" becomes
  // the pair NumPhases=3, which is recorded as an item with no row.
  for (const auto& [name, value] : ParseNameValueList(ReplaceAll(text, L"NumPhases:", L"NumPhases="))) {
    RETURN_IF_FAILED(ProcessDriverSetupItem(target, name, value));
  }
  return S_OK;
}

HRESULT ParseOptionString(IErrorReporter& reporter, std::wstring_view text, COptionSettings* settings,
                          ITraceSettingsSink* trace) {
  // Only the map is emptied; flags not named in the text keep their earlier values.
  settings->option_map.clear();
  std::wstring_view plain = text;
  if (const std::optional<DriverSetupSplit> split = FindDriverSetup(text)) {
    // For "Simulate=1, DriverSetup=Model=X", plain is "Simulate=1, " and the body is "Model=X".
    plain = text.substr(0, split->keyword);
    // DRIVERSETUP runs first, so a failure there leaves the plain options unapplied.
    RETURN_IF_FAILED(ProcessDriverSetup(reporter, text.substr(split->body), settings, trace));
  }
  for (const auto& [name, value] : ParseNameValueList(plain)) {
    RETURN_IF_FAILED(ProcessInitOption(reporter, name, value, settings));
  }
  return S_OK;
}

std::wstring GetInitOption(const COptionSettings& settings, std::wstring_view name) {
  return LookUp(settings.option_map, name);
}

std::wstring GetDriverSetupOption(const COptionSettings& settings, std::wstring_view name) {
  return LookUp(settings.driver_setup_map, name);
}
