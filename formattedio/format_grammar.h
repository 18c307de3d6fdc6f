// The format grammar shared by the printf and scanf engines: C library formats
// extended with the instrument dialect (IEEE 488.2 number forms "@1" to "@B",
// lists with separators and counts, binary blocks, raw binary, "$S"/"$B"/"$C"
// arguments, quoting, enumerations by name).
//
// Each direction has one constant, ordered table of item kinds, one row per
// kind with its layout and its handler (printf/write_items.cpp,
// scanf/read_items.cpp, which also describe the layouts). A format splits into
// items from left to right; at each position the first kind in table order
// that matches wins, and the item keeps the elements the match found, so no
// specifier is parsed twice. Kind 0 of both tables is literal text: a run
// without "%", or exactly "%%". A "%" that no kind accepts ("%lld", "%hf", a
// "%" at the end) makes the whole format fail to split.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "formattedio/specifier_parts.h"
#include "platform/com_types.h"

namespace CFormattedIo {

// Kinds of the write grammar, in table order (printf/write_items.cpp).
enum WriteKind : LONG {
  kWriteLiteral = 0,          // literal text or "%%"
  kWriteInteger = 1,          // d i o u x
  kWriteIntegerList = 2,      // integer list
  kWriteReal = 3,             // f e E g G
  kWriteRealList = 4,         // real list
  kWriteDefiniteBlock = 5,    // %b
  kWriteIndefiniteBlock = 6,  // %B
  kWriteRawBinary = 7,        // %y
  kWriteChar = 8,             // %c
  kWriteString = 9,           // %s, %$Bs, %$Cs
  kWriteStringList = 10,      // string list
  kWriteEnum = 11,            // %{Name}s
  kWriteEnumList = 12,        // enumeration list
  kWriteKindCount = 13,
};

// Kinds of the read grammar, in table order (scanf/read_items.cpp).
enum ReadKind : LONG {
  kReadLiteral = 0,         // literal text or "%%"
  kReadInteger = 1,         // d i o u x
  kReadIntegerList = 2,     // integer list
  kReadReal = 3,            // f e E g G
  kReadRealList = 4,        // real list
  kReadBlock = 5,           // %b
  kReadRawBinary = 6,       // %y
  kReadChars = 7,           // %c
  kReadLine = 8,            // %T
  kReadRestOfMessage = 9,   // %t
  kReadToken = 10,          // %s
  kReadScanset = 11,        // %[...]
  kReadStringList = 12,     // string list
  kReadEnum = 13,           // %{Name}s
  kReadEnumScanset = 14,    // %{Name}[...]
  kReadEnumList = 15,       // enumeration list
  kReadKindCount = 16,
};

// The elements a layout is built from, each with the exact extent of its
// pattern group (trailing blanks belong to the element that allows them).
enum class Step : uint8_t {
  kEnd,
  kLiteral,        // a run without "%", or "%%"
  kPercent,        // "%"
  kBlanks,         // blanks
  kFlags,          // any of "-+0 "
  kDash,           // optional "-"
  kSuppress,       // optional "*" and blanks
  kForm,           // optional "@1" "@2" "@3" "@H" "@Q" "@B" and blanks
  kWidthZeroStar,  // optional digits, or zeros and "*"; blanks
  kWidthStar,      // optional digits or "*"; blanks
  kWidthHash,      // optional digits or "#"; blanks
  kPrecision,      // optional "." with digits or "*"; blanks
  kSepOne,         // "," or "(" one separator letter ")"
  kSepMany,        // "," or "(" separator letters ")"
  kCountStar,      // optional digits or "*"; blanks
  kCountHash,      // optional digits or "#"; blanks
  kSafeArray,      // optional "$S" and blanks
  kStringType,     // optional "$B" or "$C" and blanks
  kRawOrder,       // optional "!ob" or "!ol" and blanks
  kEnumName,       // "{" blanks name blanks "}"
  kQuote,          // optional "q" or "Q"
  kSize,           // optional letter of the row's size set
  kConversion,     // one letter of the row's conversion set
  kScanset,        // "[" optional "^" anything but "]" then "]"
};

// The layout of one item kind: its steps in order (the rest kEnd), the size
// letters (a family of size_families.h) and the conversion letters it takes.
struct GrammarRow {
  std::array<Step, 16> steps;
  std::string_view sizes;
  std::string_view conversions;
};

// Literal text: kind 0 of both directions.
inline constexpr GrammarRow kLiteralLayout = {{Step::kLiteral}, "", ""};

// A row of an engine's item table: the kind, the layout the grammar matches
// and the handler that acts on the item.
template <class Kind, class Handler>
struct ItemRow {
  Kind kind;
  GrammarRow layout;
  Handler handler;
};

// One piece of a split format, with the elements the split found in it. It
// points into the format text, which must outlive it.
struct FormatItem {
  FormatItem() = default;
  // An item made by hand has no elements: the engines refuse it.
  FormatItem(LONG kind, const char* start, LONG length, const SpecifierParts& parts = {})
      : kind(kind), start(start), length(length), parts(parts) {}

  LONG kind = 0;                // WriteKind or ReadKind
  const char* start = nullptr;  // first character of the item
  LONG length = 0;              // in bytes
  SpecifierParts parts;         // of a conversion; empty for literal text

  std::string_view Text() const { return {start, static_cast<size_t>(length)}; }
};

// One direction's ordered table of item kinds. The tables are constant and
// need no building, so concurrent first use is safe.
struct FormatGrammar {
  const GrammarRow* rows;
  const uint8_t* shared;  // steps each row shares with the row before it
  size_t count;
};

// The number of leading steps a row shares with the row before it; a row
// resumes there when the row before got that far.
constexpr size_t SharedWithPrevious(const GrammarRow* rows, size_t row) {
  if (row == 0) return 0;
  const GrammarRow& a = rows[row - 1];
  const GrammarRow& b = rows[row];
  size_t n = 0;
  for (; n < b.steps.size() && a.steps[n] == b.steps[n] && b.steps[n] != Step::kEnd; ++n) {
    if (b.steps[n] == Step::kSize && a.sizes != b.sizes) break;
    if (b.steps[n] == Step::kConversion && a.conversions != b.conversions) break;
  }
  return n;
}

// The layouts of an item table (rows with .kind and .layout, one per kind) and
// their shared prefixes, built at compile time.
template <size_t N>
struct GrammarTable {
  std::array<GrammarRow, N> rows{};
  std::array<uint8_t, N> shared{};

  template <class ItemRow>
  constexpr explicit GrammarTable(const ItemRow (&items)[N]) {
    for (size_t i = 0; i < N; ++i) rows[i] = items[i].layout;
    for (size_t i = 0; i < N; ++i) shared[i] = static_cast<uint8_t>(SharedWithPrevious(rows.data(), i));
  }
  constexpr FormatGrammar Grammar() const { return {rows.data(), shared.data(), N}; }
};

// Whether row i of an item table is the row of kind i, for every row.
template <class ItemRow, size_t N>
constexpr bool InKindOrder(const ItemRow (&items)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<size_t>(items[i].kind) != i) return false;
  }
  return true;
}

// Hand out the direction's grammar, built from the engine's item table
// (printf/write_items.cpp, scanf/read_items.cpp). E_POINTER for a null
// destination.
[[nodiscard]] HRESULT GetWriteGrammar(const FormatGrammar** grammar);
[[nodiscard]] HRESULT GetReadGrammar(const FormatGrammar** grammar);

// One match at the start of text: the first kind in table order whose layout
// accepts a prefix of text. On a match, *item receives that kind, the prefix
// and its elements, *end its length, and the result is true. No match: false,
// nothing stored. Either out-pointer may be null.
bool MatchFormatItems(const FormatGrammar& grammar, std::string_view text, size_t* end, FormatItem* item);

// Append the items of the whole format to *items, in order. S_OK when the whole
// text splits (an empty format gives no item); E_UNEXPECTED at the first
// position that no kind accepts (items before it stay appended, and the
// engines must not act on any of them); E_POINTER for a null array.
[[nodiscard]] HRESULT SplitFormat(const FormatGrammar& grammar, std::string_view format,
                                  std::vector<FormatItem>* items);
// The same, for callers that keep the items in memory of their own (a
// monotonic buffer on the stack spares the engines an allocation per call).
[[nodiscard]] HRESULT SplitFormat(const FormatGrammar& grammar, std::string_view format,
                                  std::pmr::vector<FormatItem>* items);
// A format split once: its narrow text and the items, which point into it.
struct ParsedFormat {
  std::string text;
  std::vector<FormatItem> items;
};
using ParsedFormatRef = std::shared_ptr<const ParsedFormat>;

// The split of a wide format, turned into narrow text (ISO-8859-1) as it
// stands (a NUL is a character like any other). Engines format with the same
// few texts again and again, so the parses of the last 16 short formats are
// kept and shared; a parse stays whole while its holder keeps it, however many
// formats come after it. S_OK, or E_UNEXPECTED when the text does not split
// (nothing stored); E_POINTER for a null destination.
[[nodiscard]] HRESULT ParseFormat(const FormatGrammar& grammar, std::wstring_view format, ParsedFormatRef* parsed);

// SplitFormat and ParseFormat with the direction's grammar.
[[nodiscard]] HRESULT SplitWriteFormat(std::string_view format, std::vector<FormatItem>* items);
[[nodiscard]] HRESULT SplitReadFormat(std::string_view format, std::vector<FormatItem>* items);
[[nodiscard]] HRESULT SplitWriteFormat(std::string_view format, std::pmr::vector<FormatItem>* items);
[[nodiscard]] HRESULT SplitReadFormat(std::string_view format, std::pmr::vector<FormatItem>* items);
[[nodiscard]] HRESULT ParseWriteFormat(std::wstring_view format, ParsedFormatRef* parsed);
[[nodiscard]] HRESULT ParseReadFormat(std::wstring_view format, ParsedFormatRef* parsed);

}  // namespace CFormattedIo
