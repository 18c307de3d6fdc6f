/*
 * Checks the enumeration tables that turn driver values into instrument words and replies back
 * into values. FormatEnumValue and ParseEnumValue choose a table by type name and member key,
 * matching both in any case; on failure they leave their output untouched and make one report
 * through the reporter passed in. The model-based tests build their own family maps and converters
 * to show which table serves a model: its own table wins over its family's and over the any-model
 * table. A death test checks that tables built on first use are complete when many threads make
 * their first calls together.
 */
#include "driver/enum_tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "recording_error_reporter.h"
#include "quobel_enums.h"

namespace {

// Every row runs for the default model, an unknown model and an empty name, and all three must
// give the same words.
constexpr std::wstring_view kModels[] = {L"QuobelP", L"NoSuchModel", L""};

// One value <-> word pair of a table, for a type name and the member in progress.
struct WordRow {
  // Holds __LINE__ so a failing row is named by its place in the trace.
  int line;
  std::wstring_view type;
  std::wstring_view member;
  // The value handed to FormatEnumValue; read_back can differ from it, as VARIANT_BOOL 1 formats
  // to "1" and reads back as -1.
  LONG value;
  std::wstring_view word;
  LONG read_back;  // what the word reads as
};

// VARIANT_BOOL rows show that both 1 and -1 format to "1", which reads back as -1, while 0
// round-trips; an empty member uses the type's general table, and names such as Mode, QuobelMode
// or ModeEnum reach the same mode table.
constexpr WordRow kWordRows[] = {
    {__LINE__, L"VARIANT_BOOL", L"", 1, L"1", -1},
    {__LINE__, L"VARIANT_BOOL", L"", -1, L"1", -1},
    {__LINE__, L"VARIANT_BOOL", L"", 0, L"0", 0},
    {__LINE__, L"VARIANT_BOOL", L"IQuobel.InputEnabled", -1, L"1", -1},
    {__LINE__, L"VARIANT_BOOL", L"IQuobel.SlowStartEnabled", 0, L"0", 0},
    {__LINE__, L"VARIANT_BOOL", L"IQuobel.Enable600WMode", 1, L"1", -1},
    {__LINE__, L"VARIANT_BOOL", L"IQuobel.LevelA", -1, L"1", -1},
    {__LINE__, L"QuobelModeEnum", L"", QuobelModeConstantCurrent, L"C", QuobelModeConstantCurrent},
    {__LINE__, L"QuobelModeEnum", L"IQuobel.ConfigureMode", QuobelModeConstantPower, L"P", QuobelModeConstantPower},
    {__LINE__, L"Mode", L"IQuobel.ConfigureMode", QuobelModeConstantResistance, L"R", QuobelModeConstantResistance},
    {__LINE__, L"QuobelMode", L"IQuobel.OperatingMode", QuobelModeConstantConductance, L"G",
     QuobelModeConstantConductance},
    {__LINE__, L"ModeEnum", L"IQuobel.OperatingMode", QuobelModeConstantVoltage, L"V", QuobelModeConstantVoltage},
    {__LINE__, L"QuobelActiveLevelSelectEnum", L"", QuobelActiveLevelSelectLevelA, L"A", QuobelActiveLevelSelectLevelA},
    {__LINE__, L"ActiveLevelSelect", L"IQuobel.ActiveLevelSelect", QuobelActiveLevelSelectLevelB, L"B",
     QuobelActiveLevelSelectLevelB},
    {__LINE__, L"QuobelActiveLevelSelect", L"IQuobel.ActiveLevelSelect", QuobelActiveLevelSelectTransient, L"T",
     QuobelActiveLevelSelectTransient},
    {__LINE__, L"ActiveLevelSelectEnum", L"IQuobel.ActiveLevelSelect", QuobelActiveLevelSelectExternalVoltage, L"V",
     QuobelActiveLevelSelectExternalVoltage},
    {__LINE__, L"QuobelActiveLevelSelectEnum", L"IQuobel.ActiveLevelSelect", QuobelActiveLevelSelectExternalTTL, L"E",
     QuobelActiveLevelSelectExternalTTL},
    {__LINE__, L"QuobelRangeEnum", L"", QuobelRangeHigh, L"0", QuobelRangeHigh},
    {__LINE__, L"Range", L"IQuobel.ConfigureRange", QuobelRangeLow, L"1", QuobelRangeLow},
    {__LINE__, L"QuobelRange", L"IQuobel.QueryRange", QuobelRangeHigh, L"0", QuobelRangeHigh},
    {__LINE__, L"RangeEnum", L"IQuobel.QueryRange", QuobelRangeLow, L"1", QuobelRangeLow},
    // Type names and member keys match in any case.
    {__LINE__, L"quobelmodeenum", L"IQUOBEL.CONFIGUREMODE", QuobelModeConstantConductance, L"G",
     QuobelModeConstantConductance},
    {__LINE__, L"variant_bool", L"iquobel.inputenabled", 0, L"0", 0},
};

// For each row and model the value is formatted, the expected word is parsed back, and the
// reporter must stay empty; value starts at 12345 so an output left unwritten shows as a mismatch.
TEST(EnumTables, EveryTableConvertsBothWaysForEveryModel) {
  for (const WordRow& row : kWordRows) {
    for (std::wstring_view model : kModels) {
      // Each wide character is copied into a char, which keeps these plain ASCII model names
      // readable in the trace.
      SCOPED_TRACE(testing::Message() << "line " << row.line << ", model '" << std::string(model.begin(), model.end())
                                      << "'");
      CRecordingErrorReporter reporter;
      std::wstring word;
      EXPECT_EQ(FormatEnumValue(reporter, row.type, row.member, model, row.value, &word), S_OK);
      EXPECT_EQ(word, row.word);
      LONG value = 12345;
      EXPECT_EQ(ParseEnumValue(reporter, row.type, row.member, model, row.word, &value), S_OK);
      EXPECT_EQ(value, row.read_back);
      EXPECT_TRUE(reporter.Reports().empty());
    }
  }
}

TEST(EnumTables, RepliesAreTrimmedButMatchedInTheirCase) {
  CRecordingErrorReporter reporter;
  LONG value = 7;
  // Spaces, tab and line end around the reply are stripped before lookup.
  EXPECT_EQ(ParseEnumValue(reporter, L"VARIANT_BOOL", L"", L"QuobelP", L" \t0\r\n", &value), S_OK);
  EXPECT_EQ(value, 0);
  // A lowercase g does not match the table's G: replies match in their case even though type names
  // and member keys do not.
  EXPECT_EQ(ParseEnumValue(reporter, L"QuobelModeEnum", L"IQuobel.OperatingMode", L"QuobelP", L"g", &value),
            MakeHResult(0x80047059));
  EXPECT_EQ(value, 0);  // untouched by the failure
}

// A failing conversion and the one report it makes.
struct FailureRow {
  int line;
  bool format;  // FormatEnumValue with `value`, else ParseEnumValue with `reply`
  std::wstring_view type;
  std::wstring_view member;
  LONG value;
  std::wstring_view reply;
  // The expected return, and the one record the reporter must hold afterwards: method name, a
  // number and the recorded arguments.
  HRESULT hr;
  ReportRecord report;
};

// Rows cover a value with no word, an unknown type name, a type name paired with a member it does
// not serve, and a reply with no value; each kind of failure has its own return code and report
// method.
const FailureRow kFailureRows[] = {
    {__LINE__, true, L"QuobelModeEnum", L"IQuobel.ConfigureMode", 7, L"", MakeHResult(0x80047010),
     {"ReportCurrentInvalidLongValue", 8, {L"nVal", L"7", L"%d", L""}}},
    {__LINE__, true, L"QuobelRangeEnum", L"", -1, L"", MakeHResult(0x80047010),
     {"ReportCurrentInvalidLongValue", 8, {L"nVal", L"-1", L"%d", L""}}},
    // A 32-bit value is looked up as it is, never narrowed to 16 bits.
    {__LINE__, true, L"VARIANT_BOOL", L"", 65537, L"", MakeHResult(0x80047010),
     {"ReportCurrentInvalidLongValue", 8, {L"nVal", L"65537", L"%d", L""}}},
    {__LINE__, true, L"NoSuchEnum", L"", 0, L"", MakeHResult(0x80047000),
     {"ReportUnrecoverableFailure", 2, {L"Unrecognized enum name 'NoSuchEnum'."}}},
    // The mode table serves only its own members.
    {__LINE__, true, L"QuobelModeEnum", L"IQuobel.ConfigureRange", 0, L"", MakeHResult(0x80047000),
     {"ReportUnrecoverableFailure", 2, {L"Unrecognized enum name 'QuobelModeEnum'."}}},
    {__LINE__, false, L"Range", L"IQuobel.LevelA", 0, L"0", MakeHResult(0x80047000),
     {"ReportUnrecoverableFailure", 2, {L"Unrecognized enum name 'Range'."}}},
    {__LINE__, true, L"ActiveLevelSelect", L"IQuobel.ConfigureMode", 0, L"", MakeHResult(0x80047000),
     {"ReportUnrecoverableFailure", 2, {L"Unrecognized enum name 'ActiveLevelSelect'."}}},
    {__LINE__, false, L"VARIANT_BOOL", L"", 0, L"yes", MakeHResult(0x80047059),
     {"ReportUnexpectedResponse", 23, {L"Unexpected value 'yes' for enum 'VARIANT_BOOL'."}}},
    // The reply stands in the detail as it came, blanks included.
    {__LINE__, false, L"quobelrangeenum", L"IQuobel.QueryRange", 0, L" 2 ", MakeHResult(0x80047059),
     {"ReportUnexpectedResponse", 23, {L"Unexpected value ' 2 ' for enum 'quobelrangeenum'."}}},
    // QueryMode reads its reply itself: its table answers nothing.
    {__LINE__, false, L"QuobelModeEnum", L"IQuobel.QueryMode", 0, L"C", MakeHResult(0x80047059),
     {"ReportUnexpectedResponse", 23, {L"Unexpected value 'C' for enum 'QuobelModeEnum'."}}},
    {__LINE__, true, L"QuobelModeEnum", L"IQuobel.QueryMode", 0, L"", MakeHResult(0x80047010),
     {"ReportCurrentInvalidLongValue", 8, {L"nVal", L"0", L"%d", L""}}},
};

// Per row and per model, both outputs start at sentinels that must survive the failure, and
// exactly one report must be made.
TEST(EnumTables, FailuresAreReportedOnceWithTheirMessage) {
  for (const FailureRow& row : kFailureRows) {
    for (std::wstring_view model : kModels) {
      SCOPED_TRACE(testing::Message() << "line " << row.line);
      CRecordingErrorReporter reporter;
      std::wstring word = L"untouched";
      LONG value = 99;
      // row.format picks which conversion runs; the output of the other is checked too and must
      // stay untouched.
      const HRESULT hr = row.format ? FormatEnumValue(reporter, row.type, row.member, model, row.value, &word)
                                    : ParseEnumValue(reporter, row.type, row.member, model, row.reply, &value);
      EXPECT_EQ(hr, row.hr);
      EXPECT_EQ(word, L"untouched");
      EXPECT_EQ(value, 99);
      ASSERT_EQ(reporter.Reports().size(), 1u);
      EXPECT_EQ(reporter.Reports()[0], row.report);
    }
  }
}

// MaxEnumLength gives the longest word of the chosen table: one for each table shown, and zero for
// the empty QueryMode table, for a type name paired with a member it does not serve, and for an
// unknown type.
TEST(EnumTables, MaxLengthIsOneForEveryTableAndZeroWithoutEntries) {
  const struct {
    int line;
    std::wstring_view type, member;
    LONG length;
  } rows[] = {
      {__LINE__, L"VARIANT_BOOL", L"IQuobel.SlowStartEnabled", 1},
      {__LINE__, L"QuobelModeEnum", L"", 1},
      {__LINE__, L"QuobelModeEnum", L"IQuobel.OperatingMode", 1},
      {__LINE__, L"QuobelModeEnum", L"IQuobel.QueryMode", 0},
      {__LINE__, L"QuobelModeEnum", L"IQuobel.LevelB", 0},
      {__LINE__, L"ActiveLevelSelect", L"IQuobel.ActiveLevelSelect", 1},
      {__LINE__, L"RangeEnum", L"IQuobel.QueryRange", 1},
      {__LINE__, L"NoSuchEnum", L"", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(MaxEnumLength(row.type, row.member), row.length);
  }
}

TEST(EnumTables, ModeNamesConvertBothWaysExactly) {
  const IEnumNameConverter& names = GetModeNameConverter();
  const std::wstring_view expected[] = {L"QuobelModeConstantCurrent", L"QuobelModeConstantPower",
                                        L"QuobelModeConstantResistance", L"QuobelModeConstantConductance",
                                        L"QuobelModeConstantVoltage"};
  // Values 0 to 4 index expected, so the check also pins the numbering of the five modes.
  for (LONG value = 0; value < 5; ++value) {
    std::wstring name;
    ASSERT_TRUE(names.ToName(value, &name));
    EXPECT_EQ(name, expected[value]);
    LONG back = -1;
    ASSERT_TRUE(names.FromName(name, &back));
    EXPECT_EQ(back, value);
  }
  std::wstring name = L"kept";
  // Past the last mode, ToName fails and leaves the name as it was.
  EXPECT_FALSE(names.ToName(5, &name));
  EXPECT_EQ(name, L"kept");
  LONG value = -1;
  // FromName matches names exactly: a lowercase name fails and leaves value untouched.
  EXPECT_FALSE(names.FromName(L"quobelmodeconstantpower", &value));
  EXPECT_EQ(value, -1);
}

// Model and family names match only in their exact case; a family name is not a model, and no
// model belongs to an empty family name.
TEST(ModelFamilies, TheDefaultModelIsTheOnlyKnownModel) {
  EXPECT_TRUE(IsKnownModel(L"QuobelP"));
  EXPECT_FALSE(IsKnownModel(L"quobelp"));
  EXPECT_FALSE(IsKnownModel(L"DefaultFamily"));
  EXPECT_FALSE(IsKnownModel(L""));
  EXPECT_TRUE(IsModelInFamily(L"QuobelP", L"DefaultFamily"));
  EXPECT_FALSE(IsModelInFamily(L"QuobelP", L"defaultfamily"));
  EXPECT_FALSE(IsModelInFamily(L"Other", L"DefaultFamily"));
  EXPECT_FALSE(IsModelInFamily(L"QuobelP", L""));
}

// ---- The model-based machinery, with families of its own. ----

class TestFamilies : public testing::Test {
 protected:
  // M1 and M2 form family F; Solo is known without a family.
  const CModelFamilyMap families_{{L"M1", L"F"}, {L"M2", L"F"}, {L"Solo", L""}};

  // Builds a table for one model or family name, empty meaning any model, that maps value 1 to a
  // single word.
  static CEnumCommand<LONG> Table(std::wstring model, std::wstring_view word) {
    return CEnumCommand<LONG>(std::move(model), {{1, {word}}});
  }
  // Returns "none" when ToCommand writes nothing, which the tests read as no table serving that
  // model.
  static std::wstring Word(const IEnumCommandConverter& converter, std::wstring_view model) {
    std::wstring word = L"none";
    converter.ToCommand(model, 1, &word);
    return word;
  }
};

TEST_F(TestFamilies, FamilyMapAnswersMembershipAndKnownModels) {
  EXPECT_TRUE(families_.IsKnownModel(L"Solo"));
  EXPECT_TRUE(families_.IsModelInFamily(L"M2", L"F"));
  // Solo is known but in no family, and an empty family name finds no family.
  EXPECT_FALSE(families_.IsModelInFamily(L"Solo", L""));
  EXPECT_EQ(families_.FindFamily(L""), nullptr);
  ASSERT_NE(families_.FindFamily(L"F"), nullptr);
  EXPECT_EQ(families_.FindFamily(L"F")->size(), 2u);
}

TEST_F(TestFamilies, ModelTablePrecedesTheAnyModelTable) {
  // M2 has no table of its own and Unknown is no known model, so both fall to the any-model table.
  const CEnumCommandConverter<LONG> converter(families_, {Table(L"", L"any"), Table(L"M1", L"m1")});
  EXPECT_EQ(Word(converter, L"M1"), L"m1");
  EXPECT_EQ(Word(converter, L"M2"), L"any");
  EXPECT_EQ(Word(converter, L"Unknown"), L"any");
}

TEST_F(TestFamilies, FamilyTableCoversModelsWithoutTablesAndKeepsExistingOnes) {
  // With no any-model table, a model outside F and the family name itself get no word.
  const CEnumCommandConverter<LONG> converter(families_, {Table(L"M1", L"m1"), Table(L"F", L"family")});
  EXPECT_EQ(Word(converter, L"M1"), L"m1");
  EXPECT_EQ(Word(converter, L"M2"), L"family");
  EXPECT_EQ(Word(converter, L"F"), L"none");  // a family is no model
  EXPECT_EQ(Word(converter, L"Solo"), L"none");
}

TEST_F(TestFamilies, ALaterModelTableReplacesTheFamilyTable) {
  // The M2 table added after the family table still wins for M2, while M1 gets the family's word.
  const CEnumCommandConverter<LONG> converter(families_, {Table(L"F", L"family"), Table(L"M2", L"m2")});
  EXPECT_EQ(Word(converter, L"M1"), L"family");
  EXPECT_EQ(Word(converter, L"M2"), L"m2");
}

TEST_F(TestFamilies, TablesOfUnknownNamesAreDroppedAndDoNotCountForLength) {
  // Stranger is neither a model nor a family in the map, so its table is dropped: the lookup falls
  // to the any-model table and only "ab" counts for length, giving 2.
  const CEnumCommandConverter<LONG> converter(families_, {Table(L"Stranger", L"muchlongerword"), Table(L"", L"ab")});
  EXPECT_EQ(Word(converter, L"Stranger"), L"ab");
  EXPECT_EQ(converter.GetMaxLength(), 2);
}

TEST_F(TestFamilies, FamilyReplacesOnlyObjectsThatDoNotAskToBeKept) {
  struct Yielding : CModelBasedType {
    using CModelBasedType::CModelBasedType;
    // Returning false lets a family object added later take this model's place.
    bool KeepExisting() const override { return false; }
  };
  CModelBasedMap<CModelBasedType> map;
  auto yielding = std::make_unique<Yielding>(L"M1");
  auto kept = std::make_unique<CModelBasedType>(L"M2");
  auto family = std::make_unique<CModelBasedType>(L"F");
  const CModelBasedType* family_object = family.get();
  const CModelBasedType* kept_object = kept.get();
  map.Add(std::move(yielding), families_);
  map.Add(std::move(kept), families_);
  map.Add(std::move(family), families_);
  // M1 now maps to the family object and M2 keeps its own object, while the map still owns all
  // three.
  EXPECT_EQ(map.Find(L"M1"), family_object);
  EXPECT_EQ(map.Find(L"M2"), kept_object);
  EXPECT_EQ(map.Owned().size(), 3u);
}

TEST(EnumCommand, FirstWordIsWrittenEveryWordIsReadAndLengthCountsAliases) {
  const CModelFamilyMap no_families{};
  const CEnumCommandConverter<LONG> converter(
      no_families, {CEnumCommand<LONG>(L"", {{1, {L"ON", L"1", L"ENABLED"}}, {0, {L"OFF", L"0"}}})});
  std::wstring word;
  ASSERT_TRUE(converter.ToCommand(L"", 1, &word));
  EXPECT_EQ(word, L"ON");
  for (std::wstring_view alias : {L"ON", L"1", L"ENABLED"}) {
    LONG value = -5;
    EXPECT_TRUE(converter.FromCommand(L"", alias, &value));
    EXPECT_EQ(value, 1);
  }
  LONG value = -5;
  // Reading is case-sensitive, so "on" matches none of the words.
  EXPECT_FALSE(converter.FromCommand(L"", L"on", &value));
  // The length is 7, from ENABLED, an alias that is read but never written.
  EXPECT_EQ(converter.GetMaxLength(), 7);
}

// The tables are built on first use. Run in a fresh process (the death-test
// child re-runs only this test), many threads make their first conversions at
// once and must all see complete tables.
TEST(EnumTablesDeathTest, ConcurrentFirstCallsSeeCompleteTables) {
  // The threadsafe style starts the child by running the test binary again, so the child begins
  // with no tables built.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [] {
    constexpr int kThreads = 16;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        CRecordingErrorReporter reporter;
        for (size_t i = 0; i < std::size(kWordRows); ++i) {
          // Each thread starts at a row shifted by its index, so different threads reach different
          // tables first.
          const WordRow& row = kWordRows[(i + static_cast<size_t>(t)) % std::size(kWordRows)];
          std::wstring word;
          LONG value = 0;
          // Format uses the default model and parse the empty model name; both must give the same
          // words and values.
          if (FormatEnumValue(reporter, row.type, row.member, L"QuobelP", row.value, &word) != S_OK ||
              word != row.word || ParseEnumValue(reporter, row.type, row.member, L"", row.word, &value) != S_OK ||
              value != row.read_back || MaxEnumLength(row.type, row.member) != 1) {
            failures.fetch_add(1);
          }
        }
        std::wstring name;
        if (!IsKnownModel(L"QuobelP") || !GetModeNameConverter().ToName(t % 5, &name)) failures.fetch_add(1);
      });
    }
    for (std::thread& thread : threads) thread.join();
    // The child's result reaches the parent only as its exit code, so 0 means every check in every
    // thread held.
    std::exit(failures.load() == 0 ? 0 : 1);
  };
  // The empty pattern accepts any output on the child's standard error; only the exit code
  // decides.
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

}  // namespace
