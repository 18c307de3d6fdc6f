// The scanf engine's item table: one row per read kind, with the layout the
// grammar matches and the handler that reads the item. The read grammar is
// built from these rows.
//
// Layouts as for writing (printf/write_items.cpp), except: "*" after "%"
// suppresses; widths and counts are digits or "#" (taken from a count pointer
// argument); read separators may hold several characters; "%c", "%T", "%t",
// "%s" and scansets "%[...]" / "%{Name}[...]" read text.
#include "formattedio/scanf/read_items.h"

#include <iterator>

#include "formattedio/size_families.h"

namespace CFormattedIo {
namespace {

// Reads one item; conversions prepare their specifier first.
using ReadItemHandler = HRESULT (*)(ReadCall& call, const FormatItem& item);

using ReadItemRow = ItemRow<ReadKind, ReadItemHandler>;

// Adapts a handler that takes a prepared ReadSpecifier into a table handler that takes the split
// FormatItem. PrepareReadSpecifier gets the argument cursor before the handler runs, so anything
// it takes from the arguments comes ahead of the handler's destinations.
template <ReadHandler Handler>
HRESULT WithSpecifier(ReadCall& call, const FormatItem& item) {
  ReadSpecifier spec;
  RETURN_IF_FAILED(PrepareReadSpecifier(item, call.args, &spec));
  return Handler(call, spec);
}

// Literal text has no specifier and takes no arguments; it reads only from the input.
HRESULT ScanLiteralItem(ReadCall& call, const FormatItem& item) { return ScanLiteralText(call.in, item.Text()); }

using S = Step;

// The row at index k serves kind k, so ScanItem can index the table by kind. Each layout lists, in
// order, the steps the grammar matches, then the size letters allowed, then the conversion
// letters. The integer and real rows differ only in their letters. List rows add kSepMany,
// kCountHash and kSafeArray. Enumeration rows put kEnumName right after "%" and blanks, ahead of
// kSuppress. Scanset rows have no conversion letters because kScanset ends the item.
constexpr ReadItemRow kReadItems[] = {
    {kReadLiteral, kLiteralLayout, ScanLiteralItem},
    {kReadInteger,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kForm, S::kWidthHash, S::kSize, S::kConversion},
      IntegerSizes::kLetters,
      "dioux"},
     WithSpecifier<ScanIntegerArg>},
    {kReadIntegerList,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kForm, S::kWidthHash, S::kSepMany, S::kBlanks, S::kCountHash,
       S::kSafeArray, S::kSize, S::kConversion},
      IntegerSizes::kLetters,
      "dioux"},
     WithSpecifier<ScanIntegerListArg>},
    {kReadReal,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kForm, S::kWidthHash, S::kSize, S::kConversion},
      RealSizes::kLetters,
      "feEgG"},
     WithSpecifier<ScanRealArg>},
    {kReadRealList,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kForm, S::kWidthHash, S::kSepMany, S::kBlanks, S::kCountHash,
       S::kSafeArray, S::kSize, S::kConversion},
      RealSizes::kLetters,
      "feEgG"},
     WithSpecifier<ScanRealListArg>},
    {kReadBlock,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kCountHash, S::kSafeArray, S::kSize, S::kConversion},
      BlockSizes::kLetters,
      "b"},
     WithSpecifier<ScanBlockArg>},
    {kReadRawBinary,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kCountHash, S::kRawOrder, S::kSafeArray, S::kSize,
       S::kConversion},
      RawSizes::kLetters,
      "y"},
     WithSpecifier<ScanRawBinaryArg>},
    {kReadChars,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kConversion}, "", "c"},
     WithSpecifier<ScanCharsArg>},
    {kReadLine,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kStringType, S::kConversion}, "", "T"},
     WithSpecifier<ScanLineArg>},
    {kReadRestOfMessage,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kStringType, S::kConversion}, "", "t"},
     WithSpecifier<ScanRestOfMessageArg>},
    {kReadToken,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kStringType, S::kConversion}, "", "s"},
     WithSpecifier<ScanTokenArg>},
    {kReadScanset,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kStringType, S::kScanset}, "", ""},
     WithSpecifier<ScanScansetArg>},
    {kReadStringList,
     {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kSepMany, S::kBlanks, S::kCountHash,
       S::kSafeArray, S::kStringType, S::kQuote, S::kConversion},
      "",
      "s"},
     WithSpecifier<ScanStringListArg>},
    {kReadEnum,
     {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kSuppress, S::kWidthHash, S::kQuote,
       S::kConversion},
      "",
      "s"},
     WithSpecifier<ScanEnumArg>},
    {kReadEnumScanset,
     {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kSuppress, S::kWidthHash, S::kScanset}, "", ""},
     WithSpecifier<ScanEnumScansetArg>},
    {kReadEnumList,
     {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kSuppress, S::kWidthHash, S::kSepMany, S::kBlanks,
       S::kCountHash, S::kSafeArray, S::kQuote, S::kConversion},
      "",
      "s"},
     WithSpecifier<ScanEnumListArg>},
};
// Adding a kind without a row, or listing rows out of kind order, fails to compile. This keeps the
// index in ScanItem matched to the handler for that kind.
static_assert(std::size(kReadItems) == kReadKindCount && InKindOrder(kReadItems),
              "one read item row per kind, in kind order");

// The grammar is built at compile time from the same rows, so the layouts that are matched and the
// handlers that run cannot drift apart.
constexpr GrammarTable kReadTable(kReadItems);
constexpr FormatGrammar kReadGrammar = kReadTable.Grammar();

}  // namespace

// The kind comes from the split format, and it is range-checked before it indexes the table.
HRESULT ScanItem(ReadCall& call, const FormatItem& item) {
  if (item.kind < 0 || item.kind >= kReadKindCount) return E_INVALIDARG;
  return kReadItems[item.kind].handler(call, item);
}

// The grammar is a static constant, so the returned pointer stays valid for the whole program.
HRESULT GetReadGrammar(const FormatGrammar** grammar) {
  if (!grammar) return E_POINTER;
  *grammar = &kReadGrammar;
  return S_OK;
}

// This overload and the next differ only in the vector's allocator. Both split the format with the
// same read grammar.
HRESULT SplitReadFormat(std::string_view format, std::vector<FormatItem>* items) {
  return SplitFormat(kReadGrammar, format, items);
}

HRESULT SplitReadFormat(std::string_view format, std::pmr::vector<FormatItem>* items) {
  return SplitFormat(kReadGrammar, format, items);
}

// Wide format text is parsed by the same read grammar into a ParsedFormatRef.
HRESULT ParseReadFormat(std::wstring_view format, ParsedFormatRef* parsed) {
  return ParseFormat(kReadGrammar, format, parsed);
}

}  // namespace CFormattedIo
