// The printf engine's item table: one row per write kind, with the layout the
// grammar matches and the handler that writes the item. The write grammar is
// built from these rows.
//
// Layouts after "%" and optional blanks (blank = space or tab; blanks may also
// follow most elements). Brackets mark optional elements.
//   integer, real   flags(-+0 space) [@1|@2|@3|@H|@Q|@B] [width: digits or 0*"*"]
//                   [precision: "." digits or ".*"] [size] d i o u x / f e E g G
//   lists           as above, then a separator ("," or "(" one of , ; : s t r n ")")
//                   [count: digits or "*"] ["$S"] before the size letter
//   blocks, raw     [count] ["$S"] [size] "b"/"B";  [count] [!ob|!ol] ["$S"] [size] "y"
//   text            ["-"] [width] [precision] then "c"; ["$B"|"$C"] [q|Q] "s";
//                   list "s"; "{Name}" ... [q|Q] "s"; "{Name}" list "s"
#include "formattedio/printf/write_items.h"

#include <iterator>

#include "formattedio/size_families.h"

namespace CFormattedIo {
namespace detail {
namespace {

// Writes one item; conversions prepare their specifier first.
using WriteItemHandler = HRESULT (*)(WriteCall& call, const FormatItem& item);

using WriteItemRow = ItemRow<WriteKind, WriteItemHandler>;

template <WriteHandler Handler>
HRESULT WithSpecifier(WriteCall& call, const FormatItem& item) {
  WriteSpecifier specifier;
  RETURN_IF_FAILED(PrepareWriteSpecifier(item, call.args, &specifier));
  return Handler(call, specifier);
}

using S = Step;

constexpr WriteItemRow kWriteItems[] = {
    {kWriteLiteral, kLiteralLayout, WriteLiteralItem},
    {kWriteInteger,
     {{S::kPercent, S::kBlanks, S::kFlags, S::kForm, S::kWidthZeroStar, S::kPrecision, S::kSize, S::kConversion},
      IntegerSizes::kLetters,
      "dioux"},
     WithSpecifier<WriteIntegerArg>},
    {kWriteIntegerList,
     {{S::kPercent, S::kBlanks, S::kFlags, S::kForm, S::kWidthZeroStar, S::kPrecision, S::kSepOne, S::kBlanks,
       S::kCountStar, S::kSafeArray, S::kSize, S::kConversion},
      IntegerSizes::kLetters,
      "dioux"},
     WithSpecifier<WriteIntegerListArg>},
    {kWriteReal,
     {{S::kPercent, S::kBlanks, S::kFlags, S::kForm, S::kWidthZeroStar, S::kPrecision, S::kSize, S::kConversion},
      RealSizes::kLetters,
      "feEgG"},
     WithSpecifier<WriteRealArg>},
    {kWriteRealList,
     {{S::kPercent, S::kBlanks, S::kFlags, S::kForm, S::kWidthZeroStar, S::kPrecision, S::kSepOne, S::kBlanks,
       S::kCountStar, S::kSafeArray, S::kSize, S::kConversion},
      RealSizes::kLetters,
      "feEgG"},
     WithSpecifier<WriteRealListArg>},
    {kWriteDefiniteBlock,
     {{S::kPercent, S::kBlanks, S::kCountStar, S::kSafeArray, S::kSize, S::kConversion}, BlockSizes::kLetters, "b"},
     WithSpecifier<WriteDefiniteBlockArg>},
    {kWriteIndefiniteBlock,
     {{S::kPercent, S::kBlanks, S::kCountStar, S::kSafeArray, S::kSize, S::kConversion}, BlockSizes::kLetters, "B"},
     WithSpecifier<WriteIndefiniteBlockArg>},
    {kWriteRawBinary,
     {{S::kPercent, S::kBlanks, S::kCountStar, S::kRawOrder, S::kSafeArray, S::kSize, S::kConversion},
      RawSizes::kLetters,
      "y"},
     WithSpecifier<WriteRawBinaryArg>},
    {kWriteChar,
     {{S::kPercent, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision, S::kConversion}, "", "c"},
     WithSpecifier<WriteCharArg>},
    {kWriteString,
     {{S::kPercent, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision, S::kStringType, S::kQuote,
       S::kConversion},
      "",
      "s"},
     WithSpecifier<WriteStringArg>},
    {kWriteStringList,
     {{S::kPercent, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision, S::kSepOne, S::kBlanks,
       S::kCountStar, S::kSafeArray, S::kStringType, S::kQuote, S::kConversion},
      "",
      "s"},
     WithSpecifier<WriteStringListArg>},
    {kWriteEnum,
     {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision,
       S::kQuote, S::kConversion},
      "",
      "s"},
     WithSpecifier<WriteEnumArg>},
    {kWriteEnumList,
     {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision,
       S::kSepOne, S::kBlanks, S::kCountStar, S::kSafeArray, S::kQuote, S::kConversion},
      "",
      "s"},
     WithSpecifier<WriteEnumListArg>},
};
static_assert(std::size(kWriteItems) == kWriteKindCount && InKindOrder(kWriteItems),
              "one write item row per kind, in kind order");


constexpr GrammarTable kWriteGrammar(kWriteItems);
static_assert(kWriteGrammar.shared[2] == 6 && kWriteGrammar.shared[6] == 5 && kWriteGrammar.shared[12] == 8);

}  // namespace

HRESULT WriteItem(WriteCall& call, const FormatItem& item) {
  if (item.kind < 0 || item.kind >= kWriteKindCount) return E_INVALIDARG;
  return kWriteItems[item.kind].handler(call, item);
}

}  // namespace detail

namespace {
constexpr FormatGrammar kGrammar = detail::kWriteGrammar.Grammar();
}  // namespace

HRESULT GetWriteGrammar(const FormatGrammar** grammar) {
  if (!grammar) return E_POINTER;
  *grammar = &kGrammar;
  return S_OK;
}

HRESULT SplitWriteFormat(std::string_view format, std::vector<FormatItem>* items) {
  return SplitFormat(kGrammar, format, items);
}

HRESULT SplitWriteFormat(std::string_view format, std::pmr::vector<FormatItem>* items) {
  return SplitFormat(kGrammar, format, items);
}

HRESULT ParseWriteFormat(std::wstring_view format, ParsedFormatRef* parsed) {
  return ParseFormat(kGrammar, format, parsed);
}

}  // namespace CFormattedIo
