/*
 * Tests the format-string grammars of CFormattedIo: how write and read formats split into items of
 * numbered kinds, the memo that keeps parses of repeated wide texts, and the grammar objects
 * themselves. Table tests fix the kind and exact text of each item for accepted formats, and
 * E_UNEXPECTED for refused ones. The memo tests check two things: a repeated format's item views
 * point into the new text, and a held ParsedFormatRef survives eviction. The last tests feed 40000
 * random specifier-like strings to MatchFormatItems and compare each verdict, kind and length with
 * a backtracking regex reference built from the same patterns.
 */
#include "formattedio/format_grammar.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "tests/formattedio/grammar_regex_support.h"

namespace {

using CFormattedIo::FormatItem;

// Keeps the kind and a copy of the item's text, so results can be compared by value with the
// defaulted == even after the format string is gone.
struct Piece {
  LONG kind;
  std::string text;
  bool operator==(const Piece&) const = default;
};

// Copies each Text() into a std::string, so the returned pieces stay valid after the format is
// destroyed; the repeat test depends on this.
std::vector<Piece> Pieces(const std::vector<FormatItem>& items) {
  std::vector<Piece> out;
  for (const FormatItem& item : items) out.push_back({item.kind, std::string(item.Text())});
  return out;
}

struct SplitRow {
  int line;
  std::string format;
  HRESULT hr;
  std::vector<Piece> pieces;
};

// Shared by the write and read tables. Pieces are compared only for rows expected to succeed, so a
// refused row's items are never inspected.
void CheckSplits(const std::vector<SplitRow>& rows,
                 HRESULT (*split)(std::string_view, std::vector<FormatItem>*)) {
  for (const SplitRow& r : rows) {
    SCOPED_TRACE(r.line);
    SCOPED_TRACE(r.format);
    std::vector<FormatItem> items;
    EXPECT_EQ(split(r.format, &items), r.hr);
    if (SUCCEEDED(r.hr)) {
      EXPECT_EQ(Pieces(items), r.pieces);
    }
  }
}

TEST(FormatGrammarTest, WriteFormatsSplitIntoKinds) {
  // Literal text becomes kind-0 items broken at each "%%": "abc%%def" gives "abc", "%%", "def",
  // and the empty format gives no items. The refused rows include a trailing lone "%", the "ll"
  // and "I64" modifiers, and "%#d" and "%T", which the read table below accepts.
  const std::vector<SplitRow> rows = {
      {__LINE__, "MODE %{QuobelModeEnum}s", S_OK, {{0, "MODE "}, {11, "%{QuobelModeEnum}s"}}},
      {__LINE__, "SLEW %0.15lg", S_OK, {{0, "SLEW "}, {3, "%0.15lg"}}},
      {__LINE__, "%%", S_OK, {{0, "%%"}}},
      {__LINE__, "abc%%def", S_OK, {{0, "abc"}, {0, "%%"}, {0, "def"}}},
      {__LINE__, "", S_OK, {}},
      {__LINE__, "%5,10d", S_OK, {{2, "%5,10d"}}},
      {__LINE__, "%,d", S_OK, {{2, "%,d"}}},
      {__LINE__, "%d", S_OK, {{1, "%d"}}},
      {__LINE__, "%(;)d", S_OK, {{2, "%(;)d"}}},
      {__LINE__, "%$Bs%$Cs", S_OK, {{9, "%$Bs"}, {9, "%$Cs"}}},
      {__LINE__, "%Id", S_OK, {{1, "%Id"}}},
      {__LINE__, "%bd%b", S_OK, {{1, "%bd"}, {5, "%b"}}},
      {__LINE__, "%lb%3B", S_OK, {{5, "%lb"}, {6, "%3B"}}},
      {__LINE__, "%!oly%2!olhy", S_OK, {{7, "%!oly"}, {7, "%2!olhy"}}},
      {__LINE__, "%-@H8d", S_OK, {{1, "%-@H8d"}}},
      {__LINE__, "%@3.2lf", S_OK, {{3, "%@3.2lf"}}},
      {__LINE__, "%*.*,*d", S_OK, {{2, "%*.*,*d"}}},
      {__LINE__, "%,0$SId", S_OK, {{2, "%,0$SId"}}},
      {__LINE__, "%{QuobelModeEnum},2s", S_OK, {{12, "%{QuobelModeEnum},2s"}}},
      {__LINE__, "%,2$Bqs", S_OK, {{10, "%,2$Bqs"}}},
      {__LINE__, "%-6qs", S_OK, {{9, "%-6qs"}}},
      {__LINE__, "% { Ab_1 } -5.2Qs", S_OK, {{11, "% { Ab_1 } -5.2Qs"}}},
      {__LINE__, "%0\td", S_OK, {{1, "%0\td"}}},
      {__LINE__, "%00*d%0*f", S_OK, {{1, "%00*d"}, {3, "%0*f"}}},
      {__LINE__, "%5 .3 d", S_OK, {{1, "%5 .3 d"}}},
      {__LINE__, "VOLT %lf\n", S_OK, {{0, "VOLT "}, {3, "%lf"}, {0, "\n"}}},
      {__LINE__, "%lld", E_UNEXPECTED, {}},
      {__LINE__, "%I64d", E_UNEXPECTED, {}},
      {__LINE__, "%hf", E_UNEXPECTED, {}},
      {__LINE__, "abc%", E_UNEXPECTED, {}},
      {__LINE__, "%(;s)d", E_UNEXPECTED, {}},
      {__LINE__, "%$Ss", E_UNEXPECTED, {}},
      {__LINE__, "%8@Hd", E_UNEXPECTED, {}},
      {__LINE__, "%,2{QuobelModeEnum}s", E_UNEXPECTED, {}},
      {__LINE__, "%.d", E_UNEXPECTED, {}},
      {__LINE__, "%#d", E_UNEXPECTED, {}},
      {__LINE__, "%--5c", E_UNEXPECTED, {}},
      {__LINE__, "%-\t5d", E_UNEXPECTED, {}},
      {__LINE__, "%zy", E_UNEXPECTED, {}},
      {__LINE__, "%{}s", E_UNEXPECTED, {}},
      {__LINE__, "%T", E_UNEXPECTED, {}},
  };
  CheckSplits(rows, CFormattedIo::SplitWriteFormat);
}

TEST(FormatGrammarTest, ReadFormatsSplitIntoKinds) {
  // The read grammar accepts forms the write grammar refuses and refuses write-only ones such as
  // the "-" flag, precision and "%B". A scanset ends at the first "]", even one straight after
  // "[": "%[]abc]" splits into "%[]" and the literal "abc]".
  const std::vector<SplitRow> rows = {
      {__LINE__, "SLEW %lg", S_OK, {{0, "SLEW "}, {3, "%lg"}}},
      {__LINE__, "%(;s)d", S_OK, {{2, "%(;s)d"}}},
      {__LINE__, "% *5d", S_OK, {{1, "% *5d"}}},
      {__LINE__, "%#d%@15d", S_OK, {{1, "%#d"}, {1, "%@15d"}}},
      {__LINE__, "%[#]%[^,]x", S_OK, {{11, "%[#]"}, {11, "%[^,]"}, {0, "x"}}},
      {__LINE__, "%[]abc]", S_OK, {{11, "%[]"}, {0, "abc]"}}},
      {__LINE__, "%{Mode}[A-Z]%{Mode}*5qs", S_OK, {{14, "%{Mode}[A-Z]"}, {13, "%{Mode}*5qs"}}},
      {__LINE__, "%T%t%$Cs%3c", S_OK, {{8, "%T"}, {9, "%t"}, {10, "%$Cs"}, {7, "%3c"}}},
      {__LINE__, "%#b%!ol$Sy", S_OK, {{5, "%#b"}, {6, "%!ol$Sy"}}},
      {__LINE__, "%,#$Sqs%{E}(rn)s", S_OK, {{12, "%,#$Sqs"}, {15, "%{E}(rn)s"}}},
      {__LINE__, "%,#lf", S_OK, {{4, "%,#lf"}}},
      {__LINE__, "%-5d", E_UNEXPECTED, {}},
      {__LINE__, "%.3f", E_UNEXPECTED, {}},
      {__LINE__, "%B", E_UNEXPECTED, {}},
      {__LINE__, "%[abc", E_UNEXPECTED, {}},
      {__LINE__, "%()d", E_UNEXPECTED, {}},
  };
  CheckSplits(rows, CFormattedIo::SplitReadFormat);
}

// Splits of a text seen before are kept; a repeat must still point into its
// own text (every view of every item), whatever became of the first copy, and
// the other direction's grammar must split the same text its own way.
TEST(FormatGrammarTest, ARepeatedFormatPointsIntoItsOwnText) {
  using Split = HRESULT (*)(std::string_view, std::vector<FormatItem>*);
  // Each text strings together specifiers that fill flags, width, precision, separators, counts,
  // enum names and scansets, so every view checked below is exercised.
  const std::pair<Split, std::string> formats[] = {
      {CFormattedIo::SplitWriteFormat, "V % { Ab_1 } -5.2Qs%*.*,*d%@3.2lf%(;)d end"},
      {CFormattedIo::SplitReadFormat, "V %{Mode}*5qs%,#$Sqs%[^,]%(;s)d%@15d%,#lf end"},
  };
  // An empty view passes wherever its data pointer points, because an absent part need not point
  // anywhere in particular. Any other view must lie wholly within owner's bytes.
  const auto inside = [](std::string_view view, const std::string& owner) {
    return view.empty() || (view.data() >= owner.data() && view.data() + view.size() <= owner.data() + owner.size());
  };
  const auto check = [&](Split split, const std::string& format,
                         std::vector<FormatItem>* items) {
    ASSERT_EQ(split(format, items), S_OK);
    for (const FormatItem& item : *items) {
      const CFormattedIo::SpecifierParts& p = item.parts;
      for (std::string_view view : {item.Text(), p.flags, p.width.digits, p.precision.digits, p.separators,
                                    p.count.digits, p.enum_name, p.scanset}) {
        EXPECT_TRUE(inside(view, format)) << view;
      }
    }
  };
  for (const auto& [split, text] : formats) {
    SCOPED_TRACE(text);
    // The first copy lives on the heap and is overwritten with 'x' and then freed before the
    // second split. A repeat item still pointing into it would fail the inside check or the piece
    // comparison.
    auto first = std::make_unique<std::string>(text);
    std::vector<FormatItem> before;
    check(split, *first, &before);
    const std::vector<Piece> want = Pieces(before);
    std::string again = text;  // same text, another place
    first->assign(text.size(), 'x');
    first.reset();
    std::vector<FormatItem> after;
    check(split, again, &after);
    EXPECT_EQ(Pieces(after), want);
  }
  std::vector<FormatItem> written;
  std::vector<FormatItem> read;
  // "%5s%d" is accepted in both directions, but its first item gets a different kind in each, so a
  // memo entry must not be shared across directions.
  ASSERT_EQ(CFormattedIo::SplitWriteFormat("%5s%d", &written), S_OK);
  ASSERT_EQ(CFormattedIo::SplitReadFormat("%5s%d", &read), S_OK);
  EXPECT_NE(written[0].kind, read[0].kind);
}

// Parses are kept by their wide text and direction, and shared: one that a
// caller holds stays whole however many formats push it out of the memo, and
// a repeat gets the split of the same text in its own direction.
TEST(FormatGrammarTest, AHeldParseOutlivesTheMemoAndRepeatsKeepTheirDirection) {
  using Parse = HRESULT (*)(std::wstring_view, CFormattedIo::ParsedFormatRef*);
  const auto pieces_of = [](Parse parse, std::wstring_view text) {
    CFormattedIo::ParsedFormatRef parsed;
    EXPECT_EQ(parse(text, &parsed), S_OK);
    return parsed ? Pieces(parsed->items) : std::vector<Piece>{};
  };
  // é becomes the single byte 0xE9 and € becomes '?' when the wide text is narrowed, as the next
  // expectation shows.
  const std::wstring text = L"V %5s\u00e9%d\u20ac";
  CFormattedIo::ParsedFormatRef held;
  ASSERT_EQ(CFormattedIo::ParseReadFormat(text, &held), S_OK);
  EXPECT_EQ(held->text, "V %5s\xe9%d?");
  // 40 distinct texts in each direction, 80 parses in all, are meant to push held's entry out of
  // the memo. held must still be intact and equal to a fresh split of the same text.
  for (int i = 0; i < 40; ++i) {
    const std::wstring other = L"%" + std::to_wstring(i) + L"d";
    EXPECT_EQ(pieces_of(CFormattedIo::ParseWriteFormat, other).size(), 1u);
    EXPECT_EQ(pieces_of(CFormattedIo::ParseReadFormat, other).size(), 1u);
  }
  std::vector<FormatItem> split;
  ASSERT_EQ(CFormattedIo::SplitReadFormat("V %5s\xe9%d?", &split), S_OK);
  EXPECT_EQ(Pieces(held->items), Pieces(split));

  // Round 0 parses each text for the first time; round 1 repeats the same texts, which tests the
  // memo's results.
  for (int round = 0; round < 2; ++round) {  // first parse, then the memo's
    EXPECT_NE(pieces_of(CFormattedIo::ParseWriteFormat, L"%5s%d")[0].kind,
              pieces_of(CFormattedIo::ParseReadFormat, L"%5s%d")[0].kind);
    // A NUL is a character of the text: "%d" after it is a conversion.
    EXPECT_EQ(pieces_of(CFormattedIo::ParseReadFormat, std::wstring(L"A\0%d", 4)).size(), 2u);
    // "A" alone must give one item, so the NUL-containing text and its prefix "A" must stay
    // separate memo keys.
    EXPECT_EQ(pieces_of(CFormattedIo::ParseReadFormat, L"A").size(), 1u);
  }
  CFormattedIo::ParsedFormatRef none;
  // The refused format fails the same way when asked twice, and the out reference is left null.
  EXPECT_EQ(CFormattedIo::ParseReadFormat(L"%lld", &none), E_UNEXPECTED);
  EXPECT_EQ(CFormattedIo::ParseReadFormat(L"%lld", &none), E_UNEXPECTED);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(CFormattedIo::ParseReadFormat(L"%d", nullptr), E_POINTER);
}

TEST(FormatGrammarTest, GrammarsAreHandedOut) {
  const CFormattedIo::FormatGrammar* grammar = nullptr;
  EXPECT_EQ(CFormattedIo::GetWriteGrammar(nullptr), E_POINTER);
  ASSERT_EQ(CFormattedIo::GetReadGrammar(&grammar), S_OK);
  size_t end = 0;
  FormatItem item;
  // Matches one item at the start of the text and reports where it ends: "%5s rest" gives end 3,
  // just past "%5s", with kind kReadToken. "%-5s" does not match because the read grammar has no
  // "-" flag.
  ASSERT_TRUE(CFormattedIo::MatchFormatItems(*grammar, "%5s rest", &end, &item));
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(item.kind, CFormattedIo::kReadToken);
  EXPECT_FALSE(CFormattedIo::MatchFormatItems(*grammar, "%-5s", &end, &item));
  // The cast selects the vector overload so that its null check is the one tested.
  EXPECT_EQ(CFormattedIo::SplitReadFormat("%d", static_cast<std::vector<FormatItem>*>(nullptr)), E_POINTER);
}

TEST(FormatGrammarTest, LongLiteralIsOneItem) {
  // 1 << 20 = 1048576 'a's before "%d": the literal must come back as a single item of exactly
  // that length.
  const std::string format = std::string(1 << 20, 'a') + "%d";
  std::vector<FormatItem> items;
  ASSERT_EQ(CFormattedIo::SplitWriteFormat(format, &items), S_OK);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].length, 1 << 20);
}

// Builds short strings from pieces of specifiers, so that most of them come
// close to an item and many match one.
std::string RandomFormat(std::mt19937& rng) {
  // "%" is listed three times so that it is picked more often, giving more nested specifier
  // starts.
  static const std::vector<std::string> kTokens = {
      "%",  "%",   "%",   " ",  "\t",  "-",  "+",    "0",       "1", "5",  "12", "*",  ".", ".3", "@1",
      "@H", "@B",  "@",   ",",  "(;)", "(s", ")",    "(;s)",    ";", "$S", "$B", "$C", "$", "l",  "h",
      "b",  "I",   "L",   "z",  "Z",   "d",  "x",    "f",       "g", "E",  "c",  "s",  "q", "Q",  "B",
      "y",  "!ol", "!ob", "!o", "{",   "}",  "{Ab}", "{ x_1 }", "#", "[",  "]",  "[^", "T", "t",  "a"};
  std::uniform_int_distribution<size_t> pick(0, kTokens.size() - 1);
  std::uniform_int_distribution<int> count(1, 6);
  // Starts with "%" and appends 1 to 6 tokens, e.g. "%" + "5" + "d" makes "%5d".
  std::string out = "%";
  for (int n = count(rng); n > 0; --n) out += kTokens[pick(rng)];
  return out;
}

void CompareWithReference(const std::vector<std::string>& patterns,
                          HRESULT (*get_grammar)(const CFormattedIo::FormatGrammar**)) {
  const std::regex reference = grammar_reference::CompileGrammar(patterns);
  const CFormattedIo::FormatGrammar* grammar = nullptr;
  ASSERT_EQ(get_grammar(&grammar), S_OK);
  // A fixed seed keeps the sample the same on every run, so a failure can be reproduced.
  std::mt19937 rng(20240611);
  int matched = 0;
  for (int i = 0; i < 40000; ++i) {
    const std::string text = RandomFormat(rng);
    long want_kind = -1;
    size_t want_length = 0;
    const bool want = grammar_reference::ReferenceMatch(reference, text, &want_kind, &want_length);
    size_t end = 0;
    FormatItem item;
    const bool got = CFormattedIo::MatchFormatItems(*grammar, text, &end, &item);
    // ASSERT stops at the first disagreement and prints the offending text, rather than flooding
    // the output with thousands of failures.
    ASSERT_EQ(got, want) << "text: [" << text << "]";
    if (!want) continue;
    ++matched;
    ASSERT_EQ(item.kind, want_kind) << "text: [" << text << "]";
    ASSERT_EQ(end, want_length) << "text: [" << text << "]";
  }
  // The sample must exercise the accepting paths, not only refusals.
  EXPECT_GT(matched, 4000);
}

TEST(FormatGrammarTest, WriteRecogniserAgreesWithBacktrackingMatcher) {
  CompareWithReference(grammar_reference::WritePatterns(), CFormattedIo::GetWriteGrammar);
}

TEST(FormatGrammarTest, ReadRecogniserAgreesWithBacktrackingMatcher) {
  CompareWithReference(grammar_reference::ReadPatterns(), CFormattedIo::GetReadGrammar);
}

}  // namespace
