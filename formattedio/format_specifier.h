// Preparation of one conversion specifier before its handler acts: the
// elements the split found in the item, with every "*" (write) or "#" (read)
// resolved from the caller's arguments. Arguments only ever become numbers in these records;
// nothing taken from an argument is pasted back into specifier text.
#pragma once

#include <string>
#include <string_view>

#include "formattedio/format_grammar.h"
#include "platform/arg_cursor.h"
#include "platform/com_types.h"

namespace CFormattedIo {

// A write conversion, as the printf handlers use it.
struct WriteSpecifier {
  LONG kind = 0;           // WriteKind of the item
  bool left = false;       // "-" flag, or a negative "*" width
  bool plus = false;       // "+" flag
  bool space = false;      // space flag
  bool zero = false;       // "0" flag
  char form = 0;           // letter after "@" ('1' '2' '3' 'H' 'Q' 'B'), 0 for none
  LONG width = -1;         // field width; -1 for none
  LONG precision = -1;     // -1 for none (also for a negative "*" precision)
  char separator = 0;      // list separator character; 0 for items that are no list
  LONG count = -1;         // list, block or raw element count; -1 when not given
  bool safearray = false;  // "$S": the argument is a SAFEARRAY
  char string_type = 0;    // 'B' ("$B"), 'C' ("$C") or 0
  char raw_order = 0;      // 'b' ("!ob"), 'l' ("!ol") or 0
  char quote = 0;          // 'q', 'Q' or 0
  char size = 0;           // size letter or 0
  char conversion = 0;     // conversion letter
  std::string enum_name;   // "{Name}" without braces and blanks; empty for none
};

// Reads the elements of a write item (kinds 1 to 12) into *specifier and takes one
// 32-bit argument for each "*", in the order width, precision, count.
// A negative "*" width means left-justify with its magnitude, a negative "*"
// precision means no precision, a negative "*" count is E_INVALIDARG. A digit
// run too large for 32 bits is E_INVALIDARG. E_UNEXPECTED for an item that is
// no conversion the split found (literal text, or an item made by hand);
// E_POINTER for a null specifier.
[[nodiscard]] HRESULT PrepareWriteSpecifier(const FormatItem& item, ArgCursor& args,
                                            WriteSpecifier* specifier);

// A read conversion, as the scanf handlers use it.
struct ReadSpecifier {
  LONG kind = 0;            // ReadKind of the item
  bool suppressed = false;  // "*" right after "%": read, store nothing
  char form = 0;            // letter after "@", 0 for none
  // Field width: the number right after "%" (or after "@" and its letter);
  // -1 when there is none or it is 0. For blocks and raw binary it is the
  // element count (or -1).
  LONG width = -1;
  // Element count of lists, blocks and raw binary (the number after the list
  // separator; the number after "%" for "%b" and "%y"); -1 when not given.
  LONG count = -1;
  LONG* count_pointer = nullptr;  // argument of the last "#", which receives the count stored
  std::string separators;         // list separator set (s t r n already turned into characters)
  bool safearray = false;         // "$S"
  char string_type = 0;           // 'B' ("$B"), 'C' ("$C") or 0
  char raw_order = 0;             // 'b' ("!ob"), 'l' ("!ol") or 0
  char quote = 0;                 // 'q', 'Q' or 0
  char size = 0;                  // size letter or 0
  char conversion = 0;            // conversion letter; '[' for a scanset
  std::string_view scanset;       // "[...]" of kinds 11 and 14, pointing into the item
  std::string enum_name;          // "{Name}" without braces and blanks; empty for none
};

// Reads the elements of a read item (kinds 1 to 15) into *specifier. Each "#"
// (width first, then count) takes the next argument as a LONG* whose current
// value stands for the number (a negative value counts as not given); a null
// pointer is E_INVALIDARG. A suppressed conversion takes its "#" arguments too.
// E_UNEXPECTED for an item that is no conversion the split found; E_POINTER
// for a null specifier.
[[nodiscard]] HRESULT PrepareReadSpecifier(const FormatItem& item, ArgCursor& args, ReadSpecifier* specifier);

// Takes the enumeration name out of a specifier text: the text between the
// first "{" and the first "}", without white space at either end, goes to
// *name, and the braces and everything between them leave *specifier. A text
// without a "{" before a "}" is left alone (and *name untouched). E_INVALIDARG
// for a null name, E_POINTER for a null specifier.
[[nodiscard]] HRESULT ExtractEnumName(std::string* specifier, std::string* name);

}  // namespace CFormattedIo
