/*
 * Tests how an initialization option string is parsed into driver flags, a lower-cased option map
 * and a DRIVERSETUP part with its own map, model and trace items. ParseOptionString handles the
 * DRIVERSETUP part before the plain pairs and fills a COptionSettings. Refused values are reported
 * through an error reporter, which the tests read back with CRecordingErrorReporter. A table of
 * rows drives most cases, and RecordingTraceSink captures trace items to check their conversion,
 * their order and what a refused switch stops.
 */
#include "driver/option_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_error_reporter.h"
#include "platform/text_encoding.h"

namespace {

const HRESULT kInvalidValue = MakeHResult(0x80047010);        // message 8
const HRESULT kUnknownOptionValue = MakeHResult(0x8004704C);  // message 19

// The report expected for a pair whose name is blank is the message-8 invalid-long-value report
// naming the strNameIn argument; EmptyValue names strValueIn instead.
ReportRecord EmptyName() {
  return {"ReportInvalidLongValue", 8, {L"ProcessInitOption", L"strNameIn", L"0", L"%d", L""}};
}
ReportRecord EmptyValue() {
  return {"ReportInvalidLongValue", 8, {L"ProcessInitOption", L"strValueIn", L"0", L"%d", L""}};
}
// The report expected for a value not accepted for a flag; it carries the refused text.
ReportRecord UnknownValue(std::wstring value) { return {"ReportUnknownOptionValue", 19, {std::move(value), L""}}; }

// One option string applied to fresh settings, and everything it leaves.
struct OptionRow {
  // Set from __LINE__ so a failing row can be found from the trace.
  int line;
  std::wstring_view text;
  HRESULT hr;
  CDriverOptions options;
  OptionMap option_map;
  // Filled only from the DRIVERSETUP part. There, ':' also separates a name from its value, as
  // "NumPhases:3" shows, and an empty name is kept.
  OptionMap driver_setup_map;
  // The raw text after the DRIVERSETUP marker's '=', with commas and spaces included. The marker
  // matches in any case, even inside a longer name such as "XDriverSetup", with only spaces
  // allowed before its '='. A tab, a following letter or space, or no '=' at all leaves it a plain
  // pair.
  std::wstring driver_setup;
  // Set only by a Model item of the DRIVERSETUP part; a plain Model pair just enters the option
  // map. DRIVERSETUP items apply before the plain pairs, so "Simulate=maybe, DriverSetup=Model=Y"
  // keeps model Y. A failing DRIVERSETUP item is still mapped but leaves the flags and the option
  // map untouched.
  std::wstring model;
  // Each row expects at most one report, since processing ends at the first failure.
  std::vector<ReportRecord> reports;
};

// Names are lower-cased in both maps, while values keep their case and lose their outer spaces. A
// pair needs a value, so "cache=" is skipped. Blanks still count as a value until they are
// trimmed, so " =1" and "Cache= ," are refused with EmptyName and EmptyValue. The same spelling
// twice merges into one pair holding the later value. Differently cased spellings stay separate
// and apply in turn, so "Simulate=true, simulate=bad" keeps Simulate set and maps only "true". A
// failing plain pair is not mapped and stops all later pairs.
const OptionRow kOptionRows[] = {
    // Accepted plain options.
    {__LINE__, L"", S_OK, {}, {}, {}, L"", L"", {}},
    {__LINE__, L"Simulate=TRUE", S_OK, {.Simulate = true}, {{L"simulate", L"TRUE"}}, {}, L"", L"", {}},
    {__LINE__, L"simulate = vi_true", S_OK, {.Simulate = true}, {{L"simulate", L"vi_true"}}, {}, L"", L"", {}},
    {__LINE__, L"\tSimulate\t=\ttrue\r\n", S_OK, {.Simulate = true}, {{L"simulate", L"true"}}, {}, L"", L"", {}},
    {__LINE__,
     L"Cache=0, RangeCheck=False, QueryInstrStatus=1, RecordCoercions=VI_TRUE, InterchangeCheck=True, Simulate=Vi_False",
     S_OK,
     {.Cache = false, .InterchangeCheck = true, .QueryInstrumentStatus = true, .RangeCheck = false,
      .RecordCoercions = true, .Simulate = false},
     {{L"cache", L"0"},
      {L"rangecheck", L"False"},
      {L"queryinstrstatus", L"1"},
      {L"recordcoercions", L"VI_TRUE"},
      {L"interchangecheck", L"True"},
      {L"simulate", L"Vi_False"}},
     {}, L"", L"", {}},
    // A repeated name: the later pair wins and one pair is recorded.
    {__LINE__, L"Cache=false, Cache=true", S_OK, {}, {{L"cache", L"true"}}, {}, L"", L"", {}},
    {__LINE__, L"Simulate=true, Simulate=false", S_OK, {}, {{L"simulate", L"false"}}, {}, L"", L"", {}},
    // Unknown names are recorded lower-case and are no error.
    {__LINE__, L"Foo=1", S_OK, {}, {{L"foo", L"1"}}, {}, L"", L"", {}},
    {__LINE__, L"\u00C4BC=Wert", S_OK, {}, {{L"\u00E4bc", L"Wert"}}, {}, L"", L"", {}},
    {__LINE__, L"Model=X", S_OK, {}, {{L"model", L"X"}}, {}, L"", L"", {}},
    // What the pattern takes and skips.
    {__LINE__, L"a=b=c", S_OK, {}, {{L"a", L"b"}}, {}, L"", L"", {}},
    {__LINE__, L"cache=", S_OK, {}, {}, {}, L"", L"", {}},
    {__LINE__, L"a==b, ,=,= ,", S_OK, {}, {}, {}, L"", L"", {}},
    {__LINE__, L"Simulate=true,,  , junk, RangeCheck=false", S_OK, {.RangeCheck = false, .Simulate = true},
     {{L"simulate", L"true"}, {L"rangecheck", L"false"}}, {}, L"", L"", {}},
    {__LINE__, L"x y=1 2", S_OK, {}, {{L"x y", L"1 2"}}, {}, L"", L"", {}},
    // Refused plain options.
    {__LINE__, L"Simulate=yes", kUnknownOptionValue, {}, {}, {}, L"", L"", {UnknownValue(L"yes")}},
    {__LINE__, L"RangeCheck=", S_OK, {}, {}, {}, L"", L"", {}},
    {__LINE__, L" =1", kInvalidValue, {}, {}, {}, L"", L"", {EmptyName()}},
    {__LINE__, L"Cache= ,Simulate=1", kInvalidValue, {}, {}, {}, L"", L"", {EmptyValue()}},
    // Pairs apply in the order of their first appearance; the first failure ends.
    {__LINE__, L"Simulate=true, RangeCheck=2, Cache=false", kUnknownOptionValue, {.Simulate = true},
     {{L"simulate", L"true"}}, {}, L"", L"", {UnknownValue(L"2")}},
    {__LINE__, L"Simulate=true, simulate=bad", kUnknownOptionValue, {.Simulate = true}, {{L"simulate", L"true"}}, {},
     L"", L"", {UnknownValue(L"bad")}},
    // DRIVERSETUP: everything after its "=", commas included; processed first.
    {__LINE__, L"Simulate=true, DriverSetup=Model=X, Trace=false", S_OK, {.Simulate = true},
     {{L"simulate", L"true"}}, {{L"model", L"X"}, {L"trace", L"false"}}, L"Model=X, Trace=false", L"X", {}},
    {__LINE__, L"DriverSetup=Model=X, Simulate=true", S_OK, {}, {}, {{L"model", L"X"}, {L"simulate", L"true"}},
     L"Model=X, Simulate=true", L"X", {}},
    {__LINE__, L"DRIVERSETUP   =Model=X", S_OK, {}, {}, {{L"model", L"X"}}, L"Model=X", L"X", {}},
    {__LINE__, L"DriVerSetUp=MODEL=QuobelP,TRACEARRAY=1", S_OK, {}, {},
     {{L"model", L"QuobelP"}, {L"tracearray", L"1"}}, L"MODEL=QuobelP,TRACEARRAY=1", L"QuobelP", {}},
    {__LINE__, L"DriverSetup= Model = My Model ", S_OK, {}, {}, {{L"model", L"My Model"}}, L" Model = My Model ",
     L"My Model", {}},
    {__LINE__, L"DriverSetup=NumPhases:3", S_OK, {}, {}, {{L"numphases", L"3"}}, L"NumPhases:3", L"", {}},
    {__LINE__, L"DriverSetup=a=b=c, =1", S_OK, {}, {}, {{L"a", L"b"}, {L"", L"1"}}, L"a=b=c, =1", L"", {}},
    {__LINE__, L"Simulate=1, DRIVERSETUP   ", S_OK, {.Simulate = true}, {{L"simulate", L"1"}}, {}, L"", L"", {}},
    {__LINE__, L"XDriverSetup=Model=Q", S_OK, {}, {}, {{L"model", L"Q"}}, L"Model=Q", L"Q", {}},
    // Not a DRIVERSETUP part.
    {__LINE__, L"DRIVERSETUPX=1", S_OK, {}, {{L"driversetupx", L"1"}}, {}, L"", L"", {}},
    {__LINE__, L"DRIVERSETUP x=1", S_OK, {}, {{L"driversetup x", L"1"}}, {}, L"", L"", {}},
    {__LINE__, L"DriverSetup\t=Model=X", S_OK, {}, {{L"driversetup", L"Model"}}, {}, L"", L"", {}},
    // A failing item is recorded, ends the DRIVERSETUP part and the plain part is not looked at.
    {__LINE__, L"Simulate=true, DriverSetup=Trace=perhaps, Model=Z", kUnknownOptionValue, {}, {},
     {{L"trace", L"perhaps"}}, L"Trace=perhaps, Model=Z", L"", {UnknownValue(L"perhaps")}},
    {__LINE__, L"Simulate=maybe, DriverSetup=Model=Y", kUnknownOptionValue, {}, {}, {{L"model", L"Y"}}, L"Model=Y",
     L"Y", {UnknownValue(L"maybe")}},
    {__LINE__, L"driversetup=TraceArray=no", kUnknownOptionValue, {}, {}, {{L"tracearray", L"no"}}, L"TraceArray=no",
     L"", {UnknownValue(L"no")}},
};

// Every row starts from fresh settings and a fresh reporter, so nothing carries over between rows.
TEST(OptionString, EveryFormLeavesItsFlagsMapsAndReports) {
  for (const OptionRow& row : kOptionRows) {
    // Puts the table line and the text into any failure message.
    SCOPED_TRACE(testing::Message() << "line " << row.line << ": " << WideToNarrow(row.text));
    CRecordingErrorReporter reporter;
    COptionSettings settings;
    EXPECT_EQ(ParseOptionString(reporter, row.text, &settings), row.hr);
    EXPECT_EQ(settings.options, row.options);
    EXPECT_EQ(settings.option_map, row.option_map);
    EXPECT_EQ(settings.driver_setup_map, row.driver_setup_map);
    EXPECT_EQ(settings.driver_setup, row.driver_setup);
    EXPECT_EQ(settings.model, row.model);
    EXPECT_EQ(reporter.Reports(), row.reports);
  }
}

// The settings start with a flag, a stale option-map entry and a DRIVERSETUP result, to show which
// parts a later parse keeps.
TEST(OptionString, StartsFromTheFlagsItIsGivenAndEmptiesOnlyTheOptionMap) {
  CRecordingErrorReporter reporter;
  COptionSettings settings;
  settings.options.Simulate = true;
  settings.option_map[L"stale"] = L"1";
  // Fills the DRIVERSETUP map and model directly, without an option string.
  ASSERT_EQ(ProcessDriverSetup(reporter, L"Model=FromStore, TraceName=x", &settings), S_OK);

  ASSERT_EQ(ParseOptionString(reporter, L"Cache=false", &settings), S_OK);
  // Simulate survives because the flags are not reset. Only the named Cache changes, and the stale
  // option-map entry is gone.
  EXPECT_EQ(settings.options, (CDriverOptions{.Cache = false, .Simulate = true}));
  EXPECT_EQ(settings.option_map, (OptionMap{{L"cache", L"false"}}));
  EXPECT_EQ(settings.driver_setup_map, (OptionMap{{L"model", L"FromStore"}, {L"tracename", L"x"}}));
  EXPECT_EQ(settings.model, L"FromStore");

  // A DRIVERSETUP part replaces the items (not a model it does not name).
  ASSERT_EQ(ParseOptionString(reporter, L"DriverSetup=Trace=false", &settings), S_OK);
  // The new part replaces the whole map and text. The model stays because Trace=false names none.
  EXPECT_EQ(settings.driver_setup_map, (OptionMap{{L"trace", L"false"}}));
  EXPECT_EQ(settings.driver_setup, L"Trace=false");
  EXPECT_EQ(settings.model, L"FromStore");
  // The option map is emptied again, since the string held no plain pairs.
  EXPECT_TRUE(settings.option_map.empty());
  EXPECT_TRUE(reporter.Reports().empty());
}

// Each lookup searches only its own map, ignores case, and returns empty text when the name is
// absent there.
TEST(OptionString, LookupsMatchNamesInAnyCase) {
  CRecordingErrorReporter reporter;
  COptionSettings settings;
  ASSERT_EQ(ParseOptionString(reporter, L"Foo=Bar, DriverSetup=NumPhases:3", &settings), S_OK);
  EXPECT_EQ(GetDriverSetupOption(settings, L"NumPhases"), L"3");
  EXPECT_EQ(GetDriverSetupOption(settings, L"NUMPHASES"), L"3");
  EXPECT_EQ(GetDriverSetupOption(settings, L"Foo"), L"");
  EXPECT_EQ(GetInitOption(settings, L"FOO"), L"Bar");
  EXPECT_EQ(GetInitOption(settings, L"NumPhases"), L"");
}

// A value runs to the next '=' or ',', so "a=b=c=d" yields a=b and c=d, and "a=b c=d" keeps the
// space. A pair with an empty value is skipped and text without a pair is ignored. A name repeated
// in the same case keeps its first place but takes the last value.
TEST(NameValueList, FindsTheLeftmostLongestPairs) {
  const struct {
    int line;
    std::wstring_view text;
    NameValueList pairs;
  } rows[] = {
      {__LINE__, L"", {}},
      {__LINE__, L"a=b", {{L"a", L"b"}}},
      {__LINE__, L"a=b=c=d", {{L"a", L"b"}, {L"c", L"d"}}},
      {__LINE__, L"a=b=c,d", {{L"a", L"b"}}},
      {__LINE__, L"a=b,=c=d", {{L"a", L"b"}, {L"c", L"d"}}},
      {__LINE__, L"x,y=z", {{L"y", L"z"}}},
      {__LINE__, L"a=,b=c", {{L"b", L"c"}}},
      {__LINE__, L"a=b c=d", {{L"a", L"b c"}}},
      {__LINE__, L" = ", {{L"", L""}}},
      {__LINE__, L"n=1,N=2,n=3", {{L"n", L"3"}, {L"N", L"2"}}},
      {__LINE__, L"no pair here", {}},
      {__LINE__, L"trailing=", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(ParseNameValueList(row.text), row.pairs);
  }
}

// Records the trace items as text, and can refuse switching tracing off.
class RecordingTraceSink : public ITraceSettingsSink {
 public:
  // One "Item=value" entry per sink call, in call order.
  std::vector<std::wstring> calls;
  // Returned only by SetTrace, so a test can make the sink refuse the Trace switch.
  HRESULT trace_result = S_OK;

  HRESULT SetTrace(bool on) override { return Add(L"Trace", on ? L"on" : L"off", trace_result); }
  HRESULT SetTraceName(std::wstring_view name) override { return Add(L"TraceName", name); }
  HRESULT SetTraceSizeMax(LONG bytes) override { return Add(L"TraceSizeMax", std::to_wstring(bytes)); }
  HRESULT SetTraceArray(bool on) override { return Add(L"TraceArray", on ? L"on" : L"off"); }
  HRESULT SetTraceArraySizeMax(LONG elements) override {
    return Add(L"TraceArraySizeMax", std::to_wstring(elements));
  }
  HRESULT SetTraceSaveInterval(LONG minutes) override { return Add(L"TraceSaveInterval", std::to_wstring(minutes)); }
  HRESULT SetTraceTransform(std::wstring_view stylesheet) override { return Add(L"TraceTransform", stylesheet); }

 private:
  // Every setter other than SetTrace takes the S_OK default.
  HRESULT Add(std::wstring_view item, std::wstring_view value, HRESULT hr = S_OK) {
    calls.push_back(std::wstring(item) + L"=" + std::wstring(value));
    return hr;
  }
};

// Booleans read as plain flags do, with "Vi_True" as on and "0" as off. Counts read an optional
// sign and digits after spaces and ignore what follows, so " +1000x" gives 1000 and "abc" gives 0.
// Text items pass through unchanged, and items reach the sink in their written order.
TEST(DriverSetup, TraceItemsReachTheSinkConvertedAndInOrder) {
  CRecordingErrorReporter reporter;
  COptionSettings settings;
  RecordingTraceSink sink;
  ASSERT_EQ(ParseOptionString(reporter,
                              L"DriverSetup=TRACE=Vi_True, TraceName=C:\\logs\\run.xml, TraceSizeMax= +1000x, "
                              L"TraceArray=0, TraceArraySizeMax=-5, TraceSaveInterval=abc, TraceTransform=t.xslt",
                              &settings, &sink),
            S_OK);
  EXPECT_EQ(sink.calls, (std::vector<std::wstring>{L"Trace=on", L"TraceName=C:\\logs\\run.xml", L"TraceSizeMax=1000",
                                                   L"TraceArray=off", L"TraceArraySizeMax=-5",
                                                   L"TraceSaveInterval=0", L"TraceTransform=t.xslt"}));
  EXPECT_TRUE(reporter.Reports().empty());
}

// Counts outside the 32-bit LONG range clamp to the nearest bound instead of wrapping.
TEST(DriverSetup, CountsBeyondThirtyTwoBitsAreClamped) {
  CRecordingErrorReporter reporter;
  COptionSettings settings;
  RecordingTraceSink sink;
  ASSERT_EQ(ProcessDriverSetup(reporter,
                               L"TraceSizeMax=99999999999999999999, TraceArraySizeMax=-2147483648, "
                               L"TraceSaveInterval=-99999999999",
                               &settings, &sink),
            S_OK);
  EXPECT_EQ(sink.calls, (std::vector<std::wstring>{L"TraceSizeMax=2147483647", L"TraceArraySizeMax=-2147483648",
                                                   L"TraceSaveInterval=-2147483648"}));
}

// The sink's failure code is returned unchanged and nothing is reported. The Trace item is already
// mapped, but the later Model item and the plain Simulate pair are never applied.
TEST(DriverSetup, ARefusedTraceSwitchEndsTheProcessingWithoutAReport) {
  CRecordingErrorReporter reporter;
  COptionSettings settings;
  RecordingTraceSink sink;
  sink.trace_result = E_UNEXPECTED;
  EXPECT_EQ(ParseOptionString(reporter, L"Simulate=true, DriverSetup=Trace=false, Model=Late", &settings, &sink),
            E_UNEXPECTED);
  EXPECT_EQ(sink.calls, (std::vector<std::wstring>{L"Trace=off"}));
  EXPECT_EQ(settings.driver_setup_map, (OptionMap{{L"trace", L"false"}}));
  EXPECT_EQ(settings.model, L"");
  EXPECT_FALSE(settings.options.Simulate);
  EXPECT_TRUE(reporter.Reports().empty());
}

// A value that is not a boolean is refused with kUnknownOptionValue before the sink is called.
TEST(DriverSetup, AnUncheckedBooleanNeverReachesTheSink) {
  CRecordingErrorReporter reporter;
  COptionSettings settings;
  RecordingTraceSink sink;
  EXPECT_EQ(ProcessDriverSetup(reporter, L"TraceArray=sometimes", &settings, &sink), kUnknownOptionValue);
  EXPECT_TRUE(sink.calls.empty());
}

}  // namespace
