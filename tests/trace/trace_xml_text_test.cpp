#include "trace/trace_xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Escaped(std::wstring_view text) {
  std::string out;
  AppendXmlAttributeText(&out, text);
  return out;
}

TEST(TraceXmlText, AttributeValuesAreEscapedAndUtf8) {
  struct Row {
    int line;
    std::wstring text;
    std::string escaped;
  };
  const Row rows[] = {
      {__LINE__, L"plain 1.5", "plain 1.5"},
      {__LINE__, L"<&>\"'", "&lt;&amp;&gt;&quot;'"},
      {__LINE__, L"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
      // Characters XML 1.0 forbids become "?".
      {__LINE__, std::wstring(L"\x01\x1B") + L'\0' + L"\xFFFE\xFFFF", "?????"},
      {__LINE__, std::wstring(1, static_cast<wchar_t>(0xD800)) + static_cast<wchar_t>(0x110000), "??"},
      // Everything else is UTF-8, C1 controls included.
      {__LINE__, L"\u00E9\u20AC\U0001F600\u0085", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC2\x85"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(Escaped(row.text), row.escaped);
  }
  // Narrow text is read byte by byte in the ANSI code page.
  std::string narrow;
  AppendXmlAttributeText(&narrow, std::string_view("\xE9<\x07"));
  EXPECT_EQ(narrow, "\xC3\xA9&lt;?");
}

TEST(TraceXmlText, Utf8RoundTripsAndMalformedBytesBecomeReplacements) {
  const std::wstring text = L"A\u00E9\u0800\uFFFD\U00010000\U0010FFFF";
  EXPECT_EQ(WideFromUtf8(Utf8FromWide(text)), text);
  EXPECT_EQ(Utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xDC00))), "?");
  struct Row {
    int line;
    std::string bytes;
    std::wstring wide;
  };
  const Row rows[] = {
      {__LINE__, "\x80", L"\uFFFD"},                // a continuation byte alone
      {__LINE__, "\xC3", L"\uFFFD"},                // cut short at the end
      {__LINE__, "\xC3x", L"\uFFFDx"},              // cut short before another character
      {__LINE__, "\xC0\xAF", L"\uFFFD"},            // an over-long form
      {__LINE__, "\xED\xA0\x80", L"\uFFFD"},        // a surrogate
      {__LINE__, "\xF4\x90\x80\x80", L"\uFFFD"},    // past U+10FFFF
      {__LINE__, "\xFF" "a", L"\uFFFDa"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(WideFromUtf8(row.bytes), row.wide);
  }
}

}  // namespace
