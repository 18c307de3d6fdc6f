// Number, string and enumeration lists from arrays and SAFEARRAYs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formattedio/formatted_io.h"
#include "platform/bstr.h"
#include "tests/formattedio/write_fakes_support.h"

namespace {

using write_fakes::Format;
using write_fakes::MakeVector;

TEST(WriteListsTest, SeparatorsAndCounts) {
  const LONG values[] = {1, 2, 3};
  // A ',' or a parenthesized character names the separator, and the number after it is the count:
  // (s) is a space and (t) a tab. With a count of 1 no separator appears. In %3,*d the 3 is a
  // field width and the count 2 comes from the arguments. A count of 0 writes nothing, a missing
  // count is E_UNEXPECTED, and a negative count or a null array is E_INVALIDARG.
  EXPECT_EQ(Format(L"%,3d", values).text, "1,2,3");
  EXPECT_EQ(Format(L"%(;)3d", values).text, "1;2;3");
  EXPECT_EQ(Format(L"%(s)3d|%(t)2d|%(:)1d", values, values, values).text, "1 2 3|1\t2|1");
  EXPECT_EQ(Format(L"%3,*d", 2, values).text, "  1,  2");
  EXPECT_EQ(Format(L"%,0d|", values).text, "|");
  EXPECT_EQ(Format(L"%,d", values).hr, E_UNEXPECTED);
  EXPECT_EQ(Format(L"%,*d", -1, values).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%,2d", static_cast<LONG*>(nullptr)).hr, E_INVALIDARG);
}

TEST(WriteListsTest, LineFeedSeparatorDoesNotFlush) {
  write_fakes::RecordingBuffer buffer;
  const LONG values[] = {1, 2};
  // The (n) separator writes a line feed inside the same single write, and that write's flush flag
  // stays false.
  ASSERT_EQ(CFormattedIo::Printf(&buffer, nullptr, L"%(n)2d", values), S_OK);
  ASSERT_EQ(buffer.writes.size(), 1u);
  EXPECT_EQ(buffer.writes[0].bytes, "1\n2");
  EXPECT_FALSE(buffer.writes[0].flush);
}

TEST(WriteListsTest, ElementTypesFollowTheSizeLetter) {
  const BYTE bytes[] = {200, 255};
  const SHORT shorts[] = {-1, 300};
  const LONGLONG wide[] = {1LL << 40, -2};
  const float floats[] = {0.5f, 1.25f};
  const double doubles[] = {0.1, 2.0};
  EXPECT_EQ(Format(L"%,2bd %,2hd %,2hx %,2Id", bytes, shorts, shorts, wide).text,
            "200,255 -1,300 ffff,12c 1099511627776,-2");
  EXPECT_EQ(Format(L"%,2f|%,2lf|%,2Lg", floats, doubles, doubles).text,
            "0.500000,1.250000|0.100000,2.000000|0.1,2");
}

// Every seventh value, starting at i = 0, is scaled by 1e9 so that large exponents are covered.
// The expected text is built with snprintf using the same %.4e and the ';' separator.
TEST(WriteListsTest, LongRealListMatchesTheCLibrary) {
  std::vector<double> values;
  std::string want;
  for (int i = 0; i < 1000; ++i) {
    values.push_back((i - 500) * 1.37e-3 * (i % 7 ? 1.0 : 1e9));
    char text[400];
    std::snprintf(text, sizeof text, "%s%.4e", i ? ";" : "", values.back());
    want += text;
  }
  EXPECT_EQ(Format(L"%.4(;)1000le", values.data()).text, want);
}

// With a SAFEARRAY, no count or a count of 0 writes all five elements, and 9 is clamped to five.
// An empty array writes nothing between the brackets.
TEST(WriteListsTest, SafeArrayCountsAreClampedToTheArray) {
  const LONG five[] = {1, 2, 3, 4, 5};
  CSafeArray array(MakeVector(VT_I4, five, 5));
  EXPECT_EQ(Format(L"%,$Sd", array.Get()).text, "1,2,3,4,5");
  EXPECT_EQ(Format(L"%,0$Sd", array.Get()).text, "1,2,3,4,5");
  EXPECT_EQ(Format(L"%,9$Sd", array.Get()).text, "1,2,3,4,5");
  EXPECT_EQ(Format(L"%,2$Sd", array.Get()).text, "1,2");
  CSafeArray empty(MakeVector(VT_I4, five, 0));
  EXPECT_EQ(Format(L"[%,$Sd]", empty.Get()).text, "[]");
}

// The array's element type must match the size letter: a VT_I2 array needs h and VT_I8 needs I.
// Null, two-dimensional and one-based arrays are refused, and a VT_R4 array is refused under g and
// lg alike.
TEST(WriteListsTest, SafeArrayIsValidatedBeforeItIsRead) {
  const SHORT shorts[] = {7, 8};
  CSafeArray i2(MakeVector(VT_I2, shorts, 2));
  EXPECT_EQ(Format(L"%,$Sd", i2.Get()).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%,$Shd", i2.Get()).text, "7,8");
  EXPECT_EQ(Format(L"%,$Sd", static_cast<SAFEARRAY*>(nullptr)).hr, E_INVALIDARG);

  const SAFEARRAYBOUND two_dims[] = {{2, 0}, {2, 0}};
  CSafeArray matrix(SafeArrayCreate(VT_I4, 2, two_dims));
  EXPECT_EQ(Format(L"%,$Sd", matrix.Get()).hr, E_INVALIDARG);
  CSafeArray one_based(SafeArrayCreateVector(VT_I4, 1, 3));
  EXPECT_EQ(Format(L"%,$Sd", one_based.Get()).hr, E_INVALIDARG);

  const LONGLONG wide[] = {1, -1, 1LL << 50};
  CSafeArray i8(MakeVector(VT_I8, wide, 3));
  EXPECT_EQ(Format(L"%,$SId", i8.Get()).text, "1,-1,1125899906842624");
  const float floats[] = {1.5f};
  CSafeArray r4(MakeVector(VT_R4, floats, 1));
  EXPECT_EQ(Format(L"%,$Sg|%,$Slg", r4.Get(), r4.Get()).hr, E_INVALIDARG);
}

TEST(WriteListsTest, StringLists) {
  const char* narrow[] = {"ab", "c'd"};
  // q wraps each string in single quotes and doubles any quote inside it, so c'd becomes 'c''d'.
  // The width 3 is shorter than each quoted string and adds no padding. A null pointer in a char*
  // list is refused.
  EXPECT_EQ(Format(L"%,2s|%-3(;)2qs|", narrow, narrow).text, "ab,c'd|'ab';'c''d'|");
  const char* with_null[] = {"ab", nullptr};
  EXPECT_EQ(Format(L"%,2s", with_null).hr, E_INVALIDARG);

  const std::wstring objects[] = {L"x", L"yz"};
  EXPECT_EQ(Format(L"%,2$CQs", objects).text, "\"x\",\"yz\"");

  CBstr a(L"a"), b(L"b");
  BSTR bstrs[] = {a.Get(), nullptr, b.Get()};
  // In a BSTR list a null element is written as an empty string, ''. Over a BSTR vector, $S with
  // plain s or with $C gives E_UNEXPECTED.
  EXPECT_EQ(Format(L"%,3$Bqs", bstrs).text, "'a','','b'");
  CSafeArray vector(write_fakes::MakeBstrVector({L"a", L"b"}));
  EXPECT_EQ(Format(L"%,2$S$Bqs", vector.Get()).text, "'a','b'");
  EXPECT_EQ(Format(L"%,$Ss", vector.Get()).hr, E_UNEXPECTED);
  EXPECT_EQ(Format(L"%,$S$Cs", vector.Get()).hr, E_UNEXPECTED);
}

TEST(WriteListsTest, EnumerationLists) {
  const LONG modes[] = {0, 1, 4};
  // Each value goes through FakeEnumFormatter: 0, 1 and 4 give C, P and V, and count 2 takes the
  // first two. VARIANT_BOOL reads shorts, including from a VT_I2 array, which QuobelModeEnum
  // refuses.
  EXPECT_EQ(Format(L"%{QuobelModeEnum},2s", modes).text, "C,P");
  EXPECT_EQ(Format(L"%{QuobelModeEnum}(;)3qs", modes).text, "'C';'P';'V'");
  const SHORT flags[] = {0, -1, 0};
  EXPECT_EQ(Format(L"%{VARIANT_BOOL},3s", flags).text, "0,1,0");
  CSafeArray i2(MakeVector(VT_I2, flags, 3));
  EXPECT_EQ(Format(L"%{VARIANT_BOOL},$Ss", i2.Get()).text, "0,1,0");
  EXPECT_EQ(Format(L"%{QuobelModeEnum},$Ss", i2.Get()).hr, E_INVALIDARG);
  const LONG unknown[] = {0, 9};
  // 9 has no word, so the call fails with the formatter's own code. The text is empty, with no "C"
  // kept from the first element.
  const auto failed = Format(L"%{QuobelModeEnum},2s", unknown);
  EXPECT_EQ(failed.hr, write_fakes::FakeEnumFormatter::kUnknownEnum);
  EXPECT_EQ(failed.text, "");
}

}  // namespace
