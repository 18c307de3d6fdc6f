// Number lists, enumeration words, enumeration lists and string lists.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_encoding.h"
#include "scan_fixture_support.h"

namespace formattedio_test {
namespace {

// Covers list conversions: a separator such as "," or "(;)" before the type makes one item read
// several elements. The elements go into a fixed array sized by a width or "#" count, or into a
// SAFEARRAY that takes the whole list. "%{Name}s" maps a word to a value through a named
// enumeration, and word lists combine both. A list ends at its count or where no separator
// follows, and anything it leaves belongs to the next format item.
class ScanfListsTest : public ScanfFixture {
 protected:
  // Reports a mismatch when the array's element type differs from want, yet still copies the first
  // dimension's elements so the caller's comparison shows them.
  template <class T>
  static std::vector<T> Elements(SAFEARRAY* array, VARTYPE want) {
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
    EXPECT_EQ(vt, want);
    const T* data = static_cast<const T*>(array->pvData);
    return std::vector<T>(data, data + array->rgsabound[0].cElements);
  }
};

TEST_F(ScanfListsTest, IntegerListsStopAtTheirCountOrAtTheirLastSeparator) {
  struct Row {
    int line;
    const char* reply;
    const wchar_t* format;
    std::vector<LONG> want;
    HRESULT hr;
    const char* rest;
  };
  // With count 3, "1,2,3,4" stops before the fourth separator and leaves ",4", while "1 2 3" with
  // a comma separator stops after 1. Blanks around a separator are skipped, and a trailing
  // separator with nothing after it ends the list. Under %@H, "#Q17" fails after 31 has already
  // been stored.
  const Row rows[] = {
      {__LINE__, "1, 2 ,3\r\n", L"%,5d", {1, 2, 3}, S_OK, ""},
      {__LINE__, "1,2,3,4\r\n", L"%,3d", {1, 2, 3}, S_MORE_DATA, ",4"},  // the count comes first
      {__LINE__, "1 2 3\r\n", L"%,5d", {1}, S_MORE_DATA, "2 3"},          // "2" is not a separator
      {__LINE__, "1 2 3\r\n", L"%(s)5d", {1, 2, 3}, S_OK, ""},            // blanks separate
      {__LINE__, "1\t2;3:4\r\n", L"%(t;:)9d", {1, 2, 3, 4}, S_OK, ""},
      {__LINE__, "1,2, \r\n", L"%,5d", {1, 2}, S_OK, ""},
      {__LINE__, "1,x\r\n", L"%,5d", {1}, E_UNEXPECTED, ""},
      {__LINE__, "#H1F,#Q17\r\n", L"%@H,2d", {31}, E_UNEXPECTED, ""},
      {__LINE__, "\r\n", L"%,2d", {}, E_UNEXPECTED, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Reset();
    Reply(row.reply);
    LONG values[9] = {};
    const HRESULT hr = CFormattedIo::Scanf(&buffer_, nullptr, row.format, values);
    EXPECT_EQ(hr, row.hr);
    // Elements stored before a failure stay in place, so the "1,x" and "#Q17" rows still compare
    // their first value.
    EXPECT_EQ(std::vector<LONG>(values, values + row.want.size()), row.want);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(Rest(hr), row.rest);
    }
    EXPECT_TRUE(SentinelUntouched());
  }
}

TEST_F(ScanfListsTest, ACompleteListLeavesWhatFollowsToTheNextItem) {
  LONG list[3] = {};
  LONG last = 0;
  // The list stops at its count, so the format's "," literal consumes the fourth separator and %d
  // reads 4.
  EXPECT_EQ(Scan("1,2,3,4\r\n", L"%,3d,%d", list, &last), S_OK);
  EXPECT_EQ(list[2], 3);
  EXPECT_EQ(last, 4);
}

TEST_F(ScanfListsTest, ListIntoAnArrayNeedsACount) {
  LONG list[3] = {};
  // A list into a plain array needs a width or "#" count. A negative count is an invalid argument
  // rather than a format fault.
  EXPECT_EQ(Scan("1,2\r\n", L"%,d", list), E_UNEXPECTED);
  Reset();
  LONG count = -2;
  EXPECT_EQ(Scan("1,2\r\n", L"%,#d", &count, list), E_INVALIDARG);
}

TEST_F(ScanfListsTest, ListIntoASafeArrayReadsToTheEndOfTheList) {
  CSafeArray array(SafeArrayCreateVector(VT_I4, 0, 1));  // replaced by the list
  EXPECT_EQ(Scan("7,8,9\r\n", L"%,$Sd", array.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_NE(array.Get(), nullptr);
  EXPECT_EQ(Elements<LONG>(array.Get(), VT_I4), (std::vector<LONG>{7, 8, 9}));
}

TEST_F(ScanfListsTest, RealListElementsAndSizes) {
  double wide[4] = {};
  LONG count = 4;
  EXPECT_EQ(Scan("1.5,-2e3,0.1,4\r\n", L"%,#lf", &count, wide), S_OK);
  EXPECT_EQ(count, 4);
  for (int i = 0; i < 4; ++i) {
    double oracle = 0;
    // sscanf parses each text as the oracle, so 0.1 must round here exactly as it does in the C
    // library.
    std::sscanf(std::vector<const char*>{"1.5", "-2e3", "0.1", "4"}[static_cast<size_t>(i)], "%lf", &oracle);
    EXPECT_EQ(wide[i], oracle);
  }
  Reset();
  CSafeArray floats;
  EXPECT_EQ(Scan("0.1;0.2\r\n", L"%(;)$Sf", floats.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(Elements<float>(floats.Get(), VT_R4), (std::vector<float>{0.1f, 0.2f}));
  Reset();
  CSafeArray bytes;
  EXPECT_EQ(Scan("1,255\r\n", L"%,$Sbd", bytes.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(Elements<BYTE>(bytes.Get(), VT_UI1), (std::vector<BYTE>{1, 255}));
}

TEST_F(ScanfListsTest, LongListAcrossManyRawReads) {
  std::string reply;
  std::vector<double> want;
  for (int i = 0; i < 3000; ++i) {
    // Every value is a multiple of 0.25 and therefore exact in a double, and %.17g text reads back
    // unchanged, so exact equality must hold.
    const double v = i * 1.25 - 700.5;
    want.push_back(v);
    char text[32];
    std::snprintf(text, sizeof text, "%s%.17g", i ? "," : "", v);
    reply += text;
  }
  // Raw reads of 5 bytes split many numbers and separators across reads; reads of 4096 split few.
  for (const size_t chunk : {size_t{5}, size_t{4096}}) {
    SCOPED_TRACE(chunk);
    Reset();
    Reply(reply + "\r\n", chunk);
    std::vector<double> got(3000);
    LONG count = 3000;
    EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L"%,#lf", &count, got.data()), S_OK);
    EXPECT_EQ(count, 3000);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(SentinelUntouched());
  }
}

TEST_F(ScanfListsTest, SuppressedListTakesNoDestination) {
  LONG after = 0;
  EXPECT_EQ(Scan("1,2,3;9\r\n", L"%*,d;%d", &after), S_OK);
  EXPECT_EQ(after, 9);
}

TEST_F(ScanfListsTest, EnumerationWords) {
  VARIANT_BOOL on = 0;
  EXPECT_EQ(Scan("1\r\n", L"%{VARIANT_BOOL}s", &on), S_OK);
  EXPECT_EQ(on, VARIANT_TRUE);
  Reset();
  LONG range = -1;
  EXPECT_EQ(Scan("RANGE 1\r\n", L"RANGE %{QuobelRangeEnum}s", &range), S_OK);
  EXPECT_EQ(range, 1);
  Reset();
  LONG mode = -1;
  // "CURRENT" has seven letters and "ENT" is left, so four letters were taken and matched to 5.
  HRESULT hr = Scan("CURRENT\r\n", L"%{QuobelModeEnum}s", &mode);  // the word is cut at the longest word
  EXPECT_EQ(hr, S_MORE_DATA);
  EXPECT_EQ(mode, 5);
  EXPECT_EQ(Rest(hr), "ENT");
  Reset();
  EXPECT_EQ(Scan("X\r\n", L"%{QuobelModeEnum}s", &mode), kEnumRefused);
  Reset();
  EXPECT_EQ(Scan("1\r\n", L"%{QuobelModeEnum}s", static_cast<LONG*>(nullptr)), E_INVALIDARG);
  Reset();
  Reply("1\r\n");
  // Called directly with nullptr as its second argument, the conversion that succeeded through
  // Scan fails with E_INVALIDARG.
  EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L"%{QuobelRangeEnum}s", &range), E_INVALIDARG);
}

TEST_F(ScanfListsTest, QuotedEnumerationWords) {
  LONG mode = -1;
  EXPECT_EQ(Scan("'P'\r\n", L"%{QuobelModeEnum}Qs", &mode), S_OK);
  EXPECT_EQ(mode, 1);
  Reset();
  // With lowercase q the double quotes stay on the word handed over, and that word is refused.
  EXPECT_EQ(Scan("\"P\"\r\n", L"%{QuobelModeEnum}qs", &mode), kEnumRefused);
  EXPECT_EQ(enums_.last_parsed, L"\"P\"");
  Reset();
  // The scanset stops the word at ";", the format's ";" consumes it, and "C" is left, hence
  // S_MORE_DATA.
  EXPECT_EQ(Scan("R;C\r\n", L"%{QuobelModeEnum}[^;];", &mode), S_MORE_DATA);
  EXPECT_EQ(mode, 2);
}

TEST_F(ScanfListsTest, EnumerationLists) {
  LONG modes[4] = {};
  // Blanks around separators and either kind of quote around an element are dropped, so C, P and V
  // give 0, 1 and 4.
  EXPECT_EQ(Scan("C, 'P' ,\"V\"\r\n", L"%{QuobelModeEnum},4s", modes), S_OK);
  EXPECT_EQ(std::vector<LONG>(modes, modes + 3), (std::vector<LONG>{0, 1, 4}));
  Reset();
  CSafeArray flags;
  EXPECT_EQ(Scan("1;0;1\r\n", L"%{VARIANT_BOOL}(;)$Ss", flags.ReleaseAndGetAddressOf()), S_OK);
  // True is stored as VARIANT_TRUE, -1, in a VT_I2 array.
  EXPECT_EQ(Elements<SHORT>(flags.Get(), VT_I2), (std::vector<SHORT>{-1, 0, -1}));
  Reset();
  // The quote flags join the list's own bitwise: the quotes still go.
  EXPECT_EQ(Scan("'G', \"R\"\r\n", L"%{QuobelModeEnum},2Qs", modes), S_OK);
  EXPECT_EQ(std::vector<LONG>(modes, modes + 2), (std::vector<LONG>{3, 2}));
  Reset();
  LONG count = 4;
  // One unknown word refuses the whole list.
  EXPECT_EQ(Scan("C,X\r\n", L"%{QuobelModeEnum},#s", &count, modes), kEnumRefused);
}

TEST_F(ScanfListsTest, StringLists) {
  char a[11], b[11], c[11];
  char* elements[3] = {a, b, c};
  // Each pointer names an 11-byte buffer, and the width of 10 leaves room for the terminator.
  // "(s,)" lets both blanks and commas separate.
  EXPECT_EQ(Scan("a , b,c\r\n", L"%10(s,)3s", elements), S_OK);
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "b");
  EXPECT_STREQ(c, "c");
  Reset();
  std::wstring words[2];
  // The count of 2 leaves ";three" unread, hence S_MORE_DATA.
  EXPECT_EQ(Scan("one;two;three\r\n", L"%(;)2$Cs", words), S_MORE_DATA);
  EXPECT_EQ(words[1], L"two");
  Reset();
  CSafeArray bstrs;
  // Q strips the single quotes, and the blank inside the second pair stays in "y z".
  EXPECT_EQ(Scan("'x','y z'\r\n", L"%,$S$BQs", bstrs.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_NE(bstrs.Get(), nullptr);
  const auto* texts = static_cast<BSTR*>(bstrs.Get()->pvData);
  ASSERT_EQ(bstrs.Get()->rgsabound[0].cElements, 2u);
  EXPECT_EQ(BstrView(texts[0]), L"x");
  EXPECT_EQ(BstrView(texts[1]), L"y z");
  Reset();
  CSafeArray refused;
  // A SAFEARRAY of char strings is refused even with a width.
  EXPECT_EQ(Scan("x,y\r\n", L"%10,$Ss", refused.ReleaseAndGetAddressOf()), E_UNEXPECTED);
  Reset();
  EXPECT_EQ(Scan("x,y\r\n", L"%,2s", elements), E_UNEXPECTED);  // char elements need a width
}

// As with number lists, the count is checked before a separator is read: what
// follows the last element, separator included, is the next item's.
TEST_F(ScanfListsTest, CompleteWordListsLeaveTheirLastSeparator) {
  enum class Into { kBstrs, kStrings, kChars, kValues };
  struct Row {
    int line;
    const char* reply;
    const wchar_t* format;
    Into into;
    std::vector<std::wstring> want;
  };
  const Row rows[] = {
      {__LINE__, "a,b,5\r\n", L"%,2$Bs,%d", Into::kBstrs, {L"a", L"b"}},
      {__LINE__, "a;bc;5\r\n", L"%(;)2$Cs;%d", Into::kStrings, {L"a", L"bc"}},
      {__LINE__, "a , b,5\r\n", L"%10(s,)2s,%d", Into::kChars, {L"a", L"b"}},
      {__LINE__, "C,P,5\r\n", L"%{QuobelModeEnum},2s,%d", Into::kValues, {L"0", L"1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Reset();
    BSTR bstrs[2] = {};
    std::wstring strings[2];
    char a[11] = {}, b[11] = {};
    char* chars[2] = {a, b};
    LONG values[2] = {};
    // The row's Into value indexes this array, so the enumerators must stay in the same order as
    // these destinations.
    void* const destinations[] = {bstrs, strings, chars, values};
    LONG last = 0;
    EXPECT_EQ(Scan(row.reply, row.format, destinations[static_cast<int>(row.into)], &last), S_OK);
    EXPECT_EQ(last, 5);
    std::vector<std::wstring> got;
    for (int i = 0; i < 2; ++i) {
      switch (row.into) {
        case Into::kBstrs: got.emplace_back(BstrView(bstrs[i])); break;
        case Into::kStrings: got.push_back(strings[i]); break;
        case Into::kChars: got.push_back(NarrowToWide(chars[i])); break;
        case Into::kValues: got.push_back(std::to_wstring(values[i])); break;
      }
      // SysFreeString does nothing on null, so both slots can be freed in rows that filled no
      // BSTR.
      SysFreeString(bstrs[i]);
    }
    EXPECT_EQ(got, row.want);
    EXPECT_TRUE(SentinelUntouched());
  }
}

TEST_F(ScanfListsTest, WhiteSpaceSeparatedStringList) {
  char a[8], b[8], c[8];
  char* elements[3] = {a, b, c};
  // A run of blanks counts as one separator.
  EXPECT_EQ(Scan("ab  cd ef\r\n", L"%7(s)3s", elements), S_OK);
  EXPECT_STREQ(b, "cd");
  EXPECT_STREQ(c, "ef");
}

}  // namespace
}  // namespace formattedio_test
