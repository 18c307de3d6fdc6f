/*
 * Checks how one specifier of a write or read format becomes a prepared specifier. Each test
 * splits the text into items, expects exactly one, and passes it with the trailing variadic
 * arguments to the matching Prepare function. Star elements on write take ints, and hash elements
 * on read take LONG pointers, in the order they appear. The tests check the resulting flags,
 * widths, counts, separators and sizes, and the refusals for bad arguments, a mismatched item kind
 * and a null output. ExtractEnumName is checked separately against a table.
 */
#include "formattedio/format_specifier.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <limits>
#include <string>
#include <vector>

namespace {

using CFormattedIo::FormatItem;
using CFormattedIo::ReadSpecifier;
using CFormattedIo::WriteSpecifier;

// EXPECT rather than ASSERT, so a failed split or a wrong item count records a failure and still
// returns; a default FormatItem stands in when nothing came, and with several items only the first
// is used.
FormatItem OnlyItem(std::string_view text, HRESULT (*split)(std::string_view, std::vector<FormatItem>*)) {
  std::vector<FormatItem> items;
  EXPECT_EQ(split(text, &items), S_OK);
  EXPECT_EQ(items.size(), 1u);
  return items.empty() ? FormatItem{} : items[0];
}

// The text is taken by reference, so views into it, such as a scanset, stay valid in the caller's
// string after return; the trailing arguments feed the star elements in order.
HRESULT PrepareWrite(const std::string& text, WriteSpecifier* specifier, ...) {
  va_list ap;
  va_start(ap, specifier);
  // ArgCursor wraps the started va_list and is used before va_end closes it.
  ArgCursor args(&ap);
  const HRESULT hr =
      CFormattedIo::PrepareWriteSpecifier(OnlyItem(text, CFormattedIo::SplitWriteFormat), args, specifier);
  va_end(ap);
  return hr;
}

HRESULT PrepareRead(const std::string& text, ReadSpecifier* specifier, ...) {
  va_list ap;
  va_start(ap, specifier);
  ArgCursor args(&ap);
  const HRESULT hr =
      CFormattedIo::PrepareReadSpecifier(OnlyItem(text, CFormattedIo::SplitReadFormat), args, specifier);
  va_end(ap);
  return hr;
}

TEST(FormatSpecifierTest, WriteStarsTakeArgumentsInOrder) {
  WriteSpecifier specifier;
  // Stars are consumed left to right: 8 is the width, 3 the precision, and 4 the count after the
  // ',' separator.
  ASSERT_EQ(PrepareWrite("%*.*,*d", &specifier, 8, 3, 4), S_OK);
  EXPECT_EQ(specifier.width, 8);
  EXPECT_EQ(specifier.precision, 3);
  EXPECT_EQ(specifier.count, 4);
  EXPECT_EQ(specifier.separator, ',');
  EXPECT_FALSE(specifier.left);
  EXPECT_EQ(specifier.conversion, 'd');
}

TEST(FormatSpecifierTest, NegativeStarsFollowTheCLibraryOrAreRefused) {
  WriteSpecifier specifier;
  // A negative star width turns on left justification with its magnitude (-7 gives 7); a negative
  // precision becomes -1, as if none were given.
  ASSERT_EQ(PrepareWrite("%*.*d", &specifier, -7, -2), S_OK);
  EXPECT_TRUE(specifier.left);
  EXPECT_EQ(specifier.width, 7);
  EXPECT_EQ(specifier.precision, -1);

  // The expected width is the largest LONG rather than the negated minimum, which would not fit.
  ASSERT_EQ(PrepareWrite("%*d", &specifier, std::numeric_limits<int>::min()), S_OK);
  EXPECT_TRUE(specifier.left);
  EXPECT_EQ(specifier.width, std::numeric_limits<LONG>::max());

  // Negative counts and negative widths on 'b' are refused, and so is a literal width too large to
  // hold.
  EXPECT_EQ(PrepareWrite("%,*d", &specifier, -1), E_INVALIDARG);
  EXPECT_EQ(PrepareWrite("%*b", &specifier, -3), E_INVALIDARG);
  EXPECT_EQ(PrepareWrite("%99999999999d", &specifier), E_INVALIDARG);
}

TEST(FormatSpecifierTest, WriteElementsAreRead) {
  WriteSpecifier specifier;
  ASSERT_EQ(PrepareWrite("% +0@H12.5Id", &specifier), S_OK);
  EXPECT_TRUE(specifier.space && specifier.plus && specifier.zero);
  EXPECT_EQ(specifier.form, 'H');
  EXPECT_EQ(specifier.width, 12);
  EXPECT_EQ(specifier.precision, 5);
  EXPECT_EQ(specifier.size, 'I');

  // Blanks inside the braces are trimmed from the enum name; "(n)" gives a newline separator, 3 is
  // the count, "$S" marks a safearray and 'q' the quote.
  ASSERT_EQ(PrepareWrite("%{ QuobelModeEnum }-4(n)3$Sqs", &specifier), S_OK);
  EXPECT_EQ(specifier.enum_name, "QuobelModeEnum");
  EXPECT_TRUE(specifier.left);
  EXPECT_EQ(specifier.width, 4);
  EXPECT_EQ(specifier.separator, '\n');
  EXPECT_EQ(specifier.count, 3);
  EXPECT_TRUE(specifier.safearray);
  EXPECT_EQ(specifier.quote, 'q');

  // On 'y' the 5 is a count, so the width stays -1; "!ol" gives raw order 'l'.
  ASSERT_EQ(PrepareWrite("%5!ol$Shy", &specifier), S_OK);
  EXPECT_EQ(specifier.count, 5);
  EXPECT_EQ(specifier.width, -1);
  EXPECT_EQ(specifier.raw_order, 'l');
  EXPECT_EQ(specifier.size, 'h');

  ASSERT_EQ(PrepareWrite("%-6$Bs", &specifier), S_OK);
  EXPECT_EQ(specifier.string_type, 'B');
  EXPECT_EQ(specifier.width, 6);
}

TEST(FormatSpecifierTest, ReadSuppressionWidthAndForm) {
  ReadSpecifier specifier;
  // A blank after '%' is skipped; on read '*' means suppression, not a width argument.
  ASSERT_EQ(PrepareRead("% *5d", &specifier), S_OK);
  EXPECT_TRUE(specifier.suppressed);
  EXPECT_EQ(specifier.width, 5);

  // The form takes only the '1', leaving 5 as the width.
  ASSERT_EQ(PrepareRead("%@15d", &specifier), S_OK);
  EXPECT_EQ(specifier.form, '1');
  EXPECT_EQ(specifier.width, 5);

  // A width of 0 reads as no width (-1).
  ASSERT_EQ(PrepareRead("%0s", &specifier), S_OK);
  EXPECT_EQ(specifier.width, -1);
}

TEST(FormatSpecifierTest, ReadHashTakesCountPointers) {
  ReadSpecifier specifier;
  LONG count = 12;
  // The pointed-to value, 12, becomes the width, and the pointer itself is kept.
  ASSERT_EQ(PrepareRead("%#d", &specifier, &count), S_OK);
  EXPECT_EQ(specifier.width, 12);
  EXPECT_EQ(specifier.count_pointer, &count);

  LONG width = 3;
  LONG elements = 9;
  // The first '#' takes the width pointer (3); the '#' after the list takes the element count (9),
  // and that pointer is the one kept. In the separators, 's' stands for a space.
  ASSERT_EQ(PrepareRead("%*#(;s)#d", &specifier, &width, &elements), S_OK);
  EXPECT_TRUE(specifier.suppressed);
  EXPECT_EQ(specifier.width, 3);
  EXPECT_EQ(specifier.count, 9);
  EXPECT_EQ(specifier.count_pointer, &elements);
  EXPECT_EQ(specifier.separators, "; ");

  // On 'b' a hash fills the count, not the width.
  ASSERT_EQ(PrepareRead("%#hb", &specifier, &elements), S_OK);
  EXPECT_EQ(specifier.count, 9);
  EXPECT_EQ(specifier.size, 'h');

  EXPECT_EQ(PrepareRead("%#d", &specifier, static_cast<LONG*>(nullptr)), E_INVALIDARG);
}

TEST(FormatSpecifierTest, ScansetKeepsItsHash) {
  ReadSpecifier specifier;
  const std::string text = "%[#]";  // the scanset points into the item text
  ASSERT_EQ(PrepareRead(text, &specifier), S_OK);
  // A '#' inside brackets is part of the scanset and takes no pointer.
  EXPECT_EQ(specifier.scanset, "[#]");
  EXPECT_EQ(specifier.count_pointer, nullptr);
  EXPECT_EQ(specifier.conversion, '[');
}

TEST(FormatSpecifierTest, ReadListSeparatorsAndCount) {
  ReadSpecifier specifier;
  // In the list, 't' and 'r' stand for tab and carriage return.
  ASSERT_EQ(PrepareRead("%5(,tr)10$Sd", &specifier), S_OK);
  EXPECT_EQ(specifier.width, 5);
  EXPECT_EQ(specifier.count, 10);
  EXPECT_EQ(specifier.separators, ",\t\r");
  EXPECT_TRUE(specifier.safearray);
}

// The split tries the rows in order; elements that a row tried before the
// winning one found ("5" as a block count) must not show in the item.
TEST(FormatSpecifierTest, ElementsOfRowsTriedEarlierStayOut) {
  WriteSpecifier written;
  ASSERT_EQ(PrepareWrite("%5.2c", &written), S_OK);
  EXPECT_EQ(written.kind, CFormattedIo::kWriteChar);
  EXPECT_EQ(written.width, 5);
  EXPECT_EQ(written.precision, 2);
  EXPECT_EQ(written.count, -1);

  ASSERT_EQ(PrepareWrite("%-3$Bs", &written), S_OK);
  EXPECT_EQ(written.count, -1);
  EXPECT_EQ(written.separator, 0);
  EXPECT_FALSE(written.safearray);

  ReadSpecifier read;
  ASSERT_EQ(PrepareRead("%5T", &read), S_OK);
  EXPECT_EQ(read.kind, CFormattedIo::kReadLine);
  EXPECT_EQ(read.width, 5);
  EXPECT_EQ(read.count, -1);
  EXPECT_EQ(read.size, 0);
}

TEST(FormatSpecifierTest, ItemOfAnotherKindIsRefused) {
  WriteSpecifier specifier;
  const std::string text = "%5d";
  // The item claims the kind kWriteString while its text is a 'd' specifier; it is refused with
  // E_UNEXPECTED, and a null output gives E_POINTER.
  const FormatItem item{CFormattedIo::kWriteString, text.data(), 3};
  va_list* none = nullptr;
  ArgCursor args(none);
  EXPECT_EQ(CFormattedIo::PrepareWriteSpecifier(item, args, &specifier), E_UNEXPECTED);
  EXPECT_EQ(CFormattedIo::PrepareWriteSpecifier(item, args, nullptr), E_POINTER);
}

TEST(FormatSpecifierTest, ExtractEnumName) {
  struct Row {
    int line;
    std::string in, want_spec, want_name;
  };
  // Braces holding a name are removed with surrounding blanks trimmed; text without a brace pair
  // in that order is left alone and the name keeps "keep"; empty braces yield an empty name.
  const Row rows[] = {
      {__LINE__, "%{ QuobelModeEnum\t}s", "%s", "QuobelModeEnum"},
      {__LINE__, "%s", "%s", "keep"},
      {__LINE__, "%}{s", "%}{s", "keep"},
      {__LINE__, "", "", "keep"},
      {__LINE__, "%{}s", "%s", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    std::string specifier = r.in;
    std::string name = "keep";
    ASSERT_EQ(CFormattedIo::ExtractEnumName(&specifier, &name), S_OK);
    EXPECT_EQ(specifier, r.want_spec);
    EXPECT_EQ(name, r.want_name);
  }
  std::string specifier = "%{a}s";
  // A null name pointer is refused.
  EXPECT_EQ(CFormattedIo::ExtractEnumName(&specifier, nullptr), E_INVALIDARG);
}

}  // namespace
