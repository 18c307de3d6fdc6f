// The format grammar shared by the printf and scanf engines: C library formats
// extended with the instrument dialect (IEEE 488.2 number forms "@1" to "@B",
// lists with separators and counts, binary blocks, raw binary, "$S"/"$B"/"$C"
// arguments, quoting, enumerations by name).
//
// Each direction has one constant, ordered table of item kinds. A format splits
// into items from left to right; at each position the first kind in table order
// that matches wins. Kind 0 of both tables is literal text: a run without "%",
// or exactly "%%". A "%" that no kind accepts ("%lld", "%hf", a "%" at the end)
// makes the whole format fail to split.
//
// Layouts after "%" and optional blanks (blank = space or tab; blanks may also
// follow most elements). Brackets mark optional elements.
//   write 1/3   flags(-+0 space) [@1|@2|@3|@H|@Q|@B] [width: digits or 0*"*"]
//               [precision: "." digits or ".*"] [size] d i o u x / f e E g G
//   write 2/4   as 1/3, then a separator ("," or "(" one of , ; : s t r n ")")
//               [count: digits or "*"] ["$S"] before the size letter
//   write 5/6/7 [count] ["$S"] [h l z Z I] "b"/"B";  [count] [!ob|!ol] ["$S"] [h l I] "y"
//   write 8..12 ["-"] [width] [precision] then "c"; ["$B"|"$C"] [q|Q] "s";
//               list "s"; "{Name}" ... [q|Q] "s"; "{Name}" list "s"
//   read        "*" after "%" suppresses; widths and counts are digits or "#"
//               (taken from a count pointer argument); read separators may
//               hold several characters; "%c", "%T", "%t", "%s" and scansets
//               "%[...]" / "%{Name}[...]" read text.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "platform/com_types.h"

namespace CFormattedIo {

// Kinds of the write grammar, in table order.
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

// Kinds of the read grammar, in table order.
enum ReadKind : LONG {
  kReadLiteral = 0,       // literal text or "%%"
  kReadInteger = 1,       // d i o u x
  kReadIntegerList = 2,   // integer list
  kReadReal = 3,          // f e E g G
  kReadRealList = 4,      // real list
  kReadBlock = 5,         // %b
  kReadRawBinary = 6,     // %y
  kReadChars = 7,         // %c
  kReadLine = 8,          // %T
  kReadRest = 9,          // %t
  kReadToken = 10,        // %s
  kReadScanset = 11,      // %[...]
  kReadStringList = 12,   // string list
  kReadEnum = 13,         // %{Name}s
  kReadEnumScanset = 14,  // %{Name}[...]
  kReadEnumList = 15,     // enumeration list
  kReadKindCount = 16,
};

// One piece of a split format. It points into the format text, which must
// outlive it.
struct FormatItem {
  LONG kind = 0;                // WriteKind or ReadKind
  const char* start = nullptr;  // first character of the item
  LONG length = 0;              // in bytes

  std::string_view Text() const { return {start, static_cast<size_t>(length)}; }
};

// One direction's ordered table of item kinds. The tables are constant and
// need no building, so concurrent first use is safe.
struct FormatGrammar;

// Hand out the direction's grammar. E_POINTER for a null destination.
[[nodiscard]] HRESULT GetWriteGrammar(const FormatGrammar** grammar);
[[nodiscard]] HRESULT GetReadGrammar(const FormatGrammar** grammar);

// One match at the start of text: the first kind in table order whose layout
// accepts a prefix of text. On a match, *item receives that kind and the
// prefix, *end its length, and the result is true. No match: false, nothing
// stored. Either out-pointer may be null.
bool MatchFormatItems(const FormatGrammar& grammar, std::string_view text, size_t* end, FormatItem* item);

// Append the items of the whole format to *items, in order. S_OK when the whole
// text splits (an empty format gives no item); E_UNEXPECTED at the first
// position that no kind accepts (items before it stay appended, and the
// engines must not act on any of them); E_POINTER for a null array.
[[nodiscard]] HRESULT SplitWriteFormat(std::string_view format, std::vector<FormatItem>* items);
[[nodiscard]] HRESULT SplitReadFormat(std::string_view format, std::vector<FormatItem>* items);
// The same, for callers that keep the items in memory of their own (a
// monotonic buffer on the stack spares the engines an allocation per call).
[[nodiscard]] HRESULT SplitWriteFormat(std::string_view format, std::pmr::vector<FormatItem>* items);
[[nodiscard]] HRESULT SplitReadFormat(std::string_view format, std::pmr::vector<FormatItem>* items);

}  // namespace CFormattedIo
