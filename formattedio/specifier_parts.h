// The elements of one specifier as the grammar found them, before any
// argument is taken. The split keeps them in each item; the preparation steps
// of format_specifier.h turn them into the write and read specifiers.
#pragma once

#include <string_view>

namespace CFormattedIo {

// A number element as written: absent, decimal digits, "*" or "#".
struct NumberPart {
  char source = 0;  // 0, 'd' (digits), '*' or '#'
  std::string_view digits;
};

struct SpecifierParts {
  std::string_view flags;   // blanks after "%" and the run of "-", "+", "0", space
  bool dash = false;        // the "-" of the character, string and enumeration kinds
  bool suppressed = false;  // read: "*" right after "%"
  char form = 0;            // letter after "@": '1' '2' '3' 'H' 'Q' 'B'
  NumberPart width;         // width, or the element count of blocks and raw binary
  NumberPart precision;
  std::string_view separators;  // "," or the characters between "(" and ")"
  NumberPart count;             // list element count
  bool safearray = false;       // "$S"
  char string_type = 0;         // 'B' or 'C' after "$"
  char raw_order = 0;           // 'b' ("!ob") or 'l' ("!ol")
  std::string_view enum_name;   // between the braces, without the blanks
  char quote = 0;               // 'q' or 'Q'
  char size = 0;                // size letter
  char conversion = 0;          // conversion letter; '[' for a scanset; 0 for literal text
  std::string_view scanset;     // "[" ... "]"
};

// Whether an enumeration name selects 16-bit VARIANT_BOOL values rather than
// 32-bit enumeration values. Compared exactly: "variant_bool" is a 32-bit
// enumeration like any other name.
constexpr bool NamesVariantBool(std::string_view enum_name) { return enum_name == "VARIANT_BOOL"; }

}  // namespace CFormattedIo
