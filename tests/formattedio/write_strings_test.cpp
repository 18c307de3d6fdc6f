// Strings, quoting and enumeration command words.
#include <gtest/gtest.h>

#include <string>

#include "formattedio/formatted_io.h"
#include "platform/bstr.h"
#include "tests/formattedio/write_fakes_support.h"

namespace {

using write_fakes::FakeEnumFormatter;
using write_fakes::Format;

TEST(WriteStringsTest, WidthPrecisionAndQuotes) {
  struct Row {
    int line;
    const wchar_t* format;
    const wchar_t* text;
    std::string want;
  };
  // Field widths count the quotes, so "%-6qs" pads "'ab'" with two spaces. The last row shows that
  // a character beyond one byte comes out as '?'.
  const Row rows[] = {
      {__LINE__, L"%5s", L"ab", "   ab"},
      {__LINE__, L"%-6qs|", L"ab", "'ab'  |"},
      {__LINE__, L"%6Qs", L"ab", "  \"ab\""},
      // A precision shortens the text, never the closing quote.
      {__LINE__, L"%.3Qs", L"abc", "\"abc\""},
      {__LINE__, L"%.2qs", L"abc", "'ab'"},
      {__LINE__, L"%.0qs", L"abc", "''"},
      // Quotes inside are doubled, as IEEE 488.2 string data needs.
      {__LINE__, L"%qs", L"it's", "'it''s'"},
      {__LINE__, L"%Qs", L"say \"hi\"", "\"say \"\"hi\"\"\""},
      {__LINE__, L"%qs", L"say \"hi\"", "'say \"hi\"'"},
      {__LINE__, L"%.3qs", L"a'b'c", "'a''b'"},
      {__LINE__, L"%s", L"\u00e9\u0394", "\xe9?"},
  };
  // SCOPED_TRACE(r.line) makes a failed expectation report the source line of its row rather than
  // the loop.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    const auto got = Format(r.format, r.text);
    EXPECT_EQ(got.hr, S_OK);
    EXPECT_EQ(got.text, r.want);
  }
}

TEST(WriteStringsTest, BstrAndStringObjectArguments) {
  // The text is built with an explicit length of 5 so that it holds an embedded null. The expected
  // "[ab]" shows that output stops at that null.
  CBstr bstr(std::wstring(L"ab\0cd", 5));
  EXPECT_EQ(Format(L"[%$Bs][%-4$Bqs]", bstr.Get(), bstr.Get()).text, "[ab]['ab']");
  const std::wstring text = L"volt";
  EXPECT_EQ(Format(L"%$CQs", &text).text, "\"volt\"");
  // A null pointer of each string kind (BSTR, wide string object, plain wide text) fails with
  // E_INVALIDARG.
  EXPECT_EQ(Format(L"%$Bs", static_cast<BSTR>(nullptr)).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%$Cs", static_cast<const std::wstring*>(nullptr)).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%s", static_cast<const wchar_t*>(nullptr)).hr, E_INVALIDARG);
}

TEST(WriteStringsTest, EnumerationWords) {
  EXPECT_EQ(Format(L"MODE %{QuobelModeEnum}s", 1).text, "MODE P");
  // Spaces inside the braces do not change the enumeration name.
  EXPECT_EQ(Format(L"RANGE %{ QuobelModeEnum }-3s|", 4).text, "RANGE V  |");
  // The "*" width is taken before the value, so 5 is the width and 0 is the enumeration value. The
  // quoted "'C'" is padded to five.
  EXPECT_EQ(Format(L"%{QuobelModeEnum}*qs", 5, 0).text, "  'C'");
  EXPECT_EQ(Format(L"%{Odd}qs", 0).text, "'it''s \"x\"'");
  EXPECT_EQ(Format(L"%{Odd}s", 1).text, "ab");
  // An unknown value returns the formatter's own error, and the whole output is dropped, including
  // "MODE ".
  const auto missing = Format(L"MODE %{QuobelModeEnum}s", 9);
  EXPECT_EQ(missing.hr, FakeEnumFormatter::kUnknownEnum);
  EXPECT_EQ(missing.text, "");
}

TEST(WriteStringsTest, VariantBoolTakesTheLow16BitsWithSign) {
  FakeEnumFormatter enums;
  std::wstring out;
  // Only the low 16 bits are passed on, sign-extended. So 0x1FFFF becomes 0xFFFF, which is -1, and
  // -1 prints as "1".
  ASSERT_EQ(CFormattedIo::FormatToString(
                &out, &enums, L"%{VARIANT_BOOL}s %{VARIANT_BOOL}s %{VARIANT_BOOL}s %{VARIANT_BOOL}s", 1, -1,
                0, 0x1FFFF),
            S_OK);
  EXPECT_EQ(out, L"1 1 0 1");
  ASSERT_EQ(enums.calls.size(), 4u);
  EXPECT_EQ(enums.calls[0], (std::pair<std::wstring, LONG>{L"VARIANT_BOOL", 1}));
  EXPECT_EQ(enums.calls[1].second, -1);
  EXPECT_EQ(enums.calls[3].second, -1);
}

TEST(WriteStringsTest, EnumerationNeedsAFormatter) {
  std::wstring out;
  // Enumeration items, single or list (",1"), need a formatter. With nullptr they fail and leave
  // out empty.
  EXPECT_EQ(CFormattedIo::FormatToString(&out, nullptr, L"MODE %{QuobelModeEnum}s", 1), E_INVALIDARG);
  const LONG modes[] = {0};
  EXPECT_EQ(CFormattedIo::FormatToString(&out, nullptr, L"%{QuobelModeEnum},1s", modes), E_INVALIDARG);
  EXPECT_EQ(out, L"");
}

}  // namespace
