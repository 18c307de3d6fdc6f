// Internal to formattedio/: the elements of one specifier as the grammar found
// them, before any argument is taken. The preparation steps turn them into the
// write and read specifiers of format_specifier.h.
#pragma once

#include <string_view>

#include "formattedio/format_grammar.h"

namespace CFormattedIo::detail {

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
  char conversion = 0;          // conversion letter; '[' for a scanset
  std::string_view scanset;     // "[" ... "]"
};

// Parses text, which must be one whole item of the given kind of the grammar,
// into its elements. False when the kind's layout does not accept all of text.
// REQUIRES: *parts is freshly constructed (only the elements found are set).
bool ParseSpecifierParts(const FormatGrammar& grammar, LONG kind, std::string_view text,
                         SpecifierParts* parts);

}  // namespace CFormattedIo::detail
