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

FormatItem OnlyItem(std::string_view text, HRESULT (*split)(std::string_view, std::vector<FormatItem>*)) {
  std::vector<FormatItem> items;
  EXPECT_EQ(split(text, &items), S_OK);
  EXPECT_EQ(items.size(), 1u);
  return items.empty() ? FormatItem{} : items[0];
}

HRESULT PrepareWrite(const std::string& text, WriteSpecifier* spec, ...) {
  va_list ap;
  va_start(ap, spec);
  ArgCursor args(&ap);
  const HRESULT hr = CFormattedIo::PrepareWriteSpecifier(OnlyItem(text, CFormattedIo::SplitWriteFormat), args, spec);
  va_end(ap);
  return hr;
}

HRESULT PrepareRead(const std::string& text, ReadSpecifier* spec, ...) {
  va_list ap;
  va_start(ap, spec);
  ArgCursor args(&ap);
  const HRESULT hr = CFormattedIo::PrepareReadSpecifier(OnlyItem(text, CFormattedIo::SplitReadFormat), args, spec);
  va_end(ap);
  return hr;
}

TEST(FormatSpecifierTest, WriteStarsTakeArgumentsInOrder) {
  WriteSpecifier spec;
  ASSERT_EQ(PrepareWrite("%*.*,*d", &spec, 8, 3, 4), S_OK);
  EXPECT_EQ(spec.width, 8);
  EXPECT_EQ(spec.precision, 3);
  EXPECT_EQ(spec.count, 4);
  EXPECT_EQ(spec.separator, ',');
  EXPECT_FALSE(spec.left);
  EXPECT_EQ(spec.conversion, 'd');
}

TEST(FormatSpecifierTest, NegativeStarsFollowTheCLibraryOrAreRefused) {
  WriteSpecifier spec;
  ASSERT_EQ(PrepareWrite("%*.*d", &spec, -7, -2), S_OK);
  EXPECT_TRUE(spec.left);
  EXPECT_EQ(spec.width, 7);
  EXPECT_EQ(spec.precision, -1);

  ASSERT_EQ(PrepareWrite("%*d", &spec, std::numeric_limits<int>::min()), S_OK);
  EXPECT_TRUE(spec.left);
  EXPECT_EQ(spec.width, std::numeric_limits<LONG>::max());

  EXPECT_EQ(PrepareWrite("%,*d", &spec, -1), E_INVALIDARG);
  EXPECT_EQ(PrepareWrite("%*b", &spec, -3), E_INVALIDARG);
  EXPECT_EQ(PrepareWrite("%99999999999d", &spec), E_INVALIDARG);
}

TEST(FormatSpecifierTest, WriteElementsAreRead) {
  WriteSpecifier spec;
  ASSERT_EQ(PrepareWrite("% +0@H12.5Id", &spec), S_OK);
  EXPECT_TRUE(spec.space && spec.plus && spec.zero);
  EXPECT_EQ(spec.form, 'H');
  EXPECT_EQ(spec.width, 12);
  EXPECT_EQ(spec.precision, 5);
  EXPECT_EQ(spec.size, 'I');

  ASSERT_EQ(PrepareWrite("%{ QuobelModeEnum }-4(n)3$Sqs", &spec), S_OK);
  EXPECT_EQ(spec.enum_name, "QuobelModeEnum");
  EXPECT_TRUE(spec.left);
  EXPECT_EQ(spec.width, 4);
  EXPECT_EQ(spec.separator, '\n');
  EXPECT_EQ(spec.count, 3);
  EXPECT_TRUE(spec.safearray);
  EXPECT_EQ(spec.quote, 'q');

  ASSERT_EQ(PrepareWrite("%5!ol$Shy", &spec), S_OK);
  EXPECT_EQ(spec.count, 5);
  EXPECT_EQ(spec.width, -1);
  EXPECT_EQ(spec.raw_order, 'l');
  EXPECT_EQ(spec.size, 'h');

  ASSERT_EQ(PrepareWrite("%-6$Bs", &spec), S_OK);
  EXPECT_EQ(spec.string_type, 'B');
  EXPECT_EQ(spec.width, 6);
}

TEST(FormatSpecifierTest, ReadSuppressionWidthAndForm) {
  ReadSpecifier spec;
  ASSERT_EQ(PrepareRead("% *5d", &spec), S_OK);
  EXPECT_TRUE(spec.suppressed);
  EXPECT_EQ(spec.width, 5);

  ASSERT_EQ(PrepareRead("%@15d", &spec), S_OK);
  EXPECT_EQ(spec.form, '1');
  EXPECT_EQ(spec.width, 5);

  ASSERT_EQ(PrepareRead("%0s", &spec), S_OK);
  EXPECT_EQ(spec.width, -1);
}

TEST(FormatSpecifierTest, ReadHashTakesCountPointers) {
  ReadSpecifier spec;
  LONG count = 12;
  ASSERT_EQ(PrepareRead("%#d", &spec, &count), S_OK);
  EXPECT_EQ(spec.width, 12);
  EXPECT_EQ(spec.count_pointer, &count);

  LONG width = 3;
  LONG elements = 9;
  ASSERT_EQ(PrepareRead("%*#(;s)#d", &spec, &width, &elements), S_OK);
  EXPECT_TRUE(spec.suppressed);
  EXPECT_EQ(spec.width, 3);
  EXPECT_EQ(spec.count, 9);
  EXPECT_EQ(spec.count_pointer, &elements);
  EXPECT_EQ(spec.separators, "; ");

  ASSERT_EQ(PrepareRead("%#hb", &spec, &elements), S_OK);
  EXPECT_EQ(spec.count, 9);
  EXPECT_EQ(spec.size, 'h');

  EXPECT_EQ(PrepareRead("%#d", &spec, static_cast<LONG*>(nullptr)), E_INVALIDARG);
}

TEST(FormatSpecifierTest, ScansetKeepsItsHash) {
  ReadSpecifier spec;
  const std::string text = "%[#]";  // the scanset points into the item text
  ASSERT_EQ(PrepareRead(text, &spec), S_OK);
  EXPECT_EQ(spec.scanset, "[#]");
  EXPECT_EQ(spec.count_pointer, nullptr);
  EXPECT_EQ(spec.conversion, '[');
}

TEST(FormatSpecifierTest, ReadListSeparatorsAndCount) {
  ReadSpecifier spec;
  ASSERT_EQ(PrepareRead("%5(,tr)10$Sd", &spec), S_OK);
  EXPECT_EQ(spec.width, 5);
  EXPECT_EQ(spec.count, 10);
  EXPECT_EQ(spec.separators, ",\t\r");
  EXPECT_TRUE(spec.safearray);
}

TEST(FormatSpecifierTest, ItemOfAnotherKindIsRefused) {
  WriteSpecifier spec;
  const std::string text = "%5d";
  const FormatItem item{CFormattedIo::kWriteString, text.data(), 3};
  va_list* none = nullptr;
  ArgCursor args(none);
  EXPECT_EQ(CFormattedIo::PrepareWriteSpecifier(item, args, &spec), E_UNEXPECTED);
  EXPECT_EQ(CFormattedIo::PrepareWriteSpecifier(item, args, nullptr), E_POINTER);
}

TEST(FormatSpecifierTest, ExtractEnumName) {
  struct Row {
    int line;
    std::string in, want_spec, want_name;
  };
  const Row rows[] = {
      {__LINE__, "%{ QuobelModeEnum\t}s", "%s", "QuobelModeEnum"},
      {__LINE__, "%s", "%s", "keep"},
      {__LINE__, "%}{s", "%}{s", "keep"},
      {__LINE__, "", "", "keep"},
      {__LINE__, "%{}s", "%s", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    std::string spec = r.in;
    std::string name = "keep";
    ASSERT_EQ(CFormattedIo::ExtractEnumName(&spec, &name), S_OK);
    EXPECT_EQ(spec, r.want_spec);
    EXPECT_EQ(name, r.want_name);
  }
  std::string spec = "%{a}s";
  EXPECT_EQ(CFormattedIo::ExtractEnumName(&spec, nullptr), E_INVALIDARG);
}

}  // namespace
