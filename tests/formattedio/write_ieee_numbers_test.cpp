// The IEEE 488.2 number forms "@1" to "@B".
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/formattedio/write_fakes_support.h"

namespace {

using write_fakes::Format;

// One case. real picks whether value is passed as a double or cast to int, to match the
// conversion's argument type.
struct Row {
  int line;
  const wchar_t* format;
  bool real;
  double value;
  HRESULT hr;
  std::string want;
};

void Check(const Row& r) {
  SCOPED_TRACE(r.line);
  const auto got = r.real ? Format(r.format, r.value) : Format(r.format, static_cast<int>(r.value));
  EXPECT_EQ(got.hr, r.hr);
  EXPECT_EQ(got.text, r.want);
}

TEST(WriteIeeeNumbersTest, DecimalForms) {
  // The digit after "@1" is a width, so %+@15d pads "+7" to five characters. The rows expect @1 to
  // round halves upward (2.5 gives 3, -2.5 gives -2), @2 to write fixed point with six decimals by
  // default, and @3 to write exponent form with a capital E.
  const Row rows[] = {
      {__LINE__, L"%@1d", false, 7, S_OK, "7"},
      {__LINE__, L"%@1d", false, -3, S_OK, "-3"},
      {__LINE__, L"%+@15d", false, 7, S_OK, "   +7"},
      {__LINE__, L"%@1lf", true, 2.5, S_OK, "3"},
      {__LINE__, L"%@1lf", true, -2.5, S_OK, "-2"},
      {__LINE__, L"%@1lf", true, -2.7, S_OK, "-3"},
      {__LINE__, L"%@2d", false, 3, S_OK, "3.000000"},
      {__LINE__, L"%@2.1lf", true, 0.25, S_OK, "0.2"},
      {__LINE__, L"%@3.2lf", true, 1234.5, S_OK, "1.23E+03"},
      {__LINE__, L"%@3lf", true, std::nan(""), S_OK, "NAN"},
  };
  for (const Row& r : rows) Check(r);
}

TEST(WriteIeeeNumbersTest, HexadecimalAndOctalForms) {
  // Width counts the "#H" prefix. Spaces pad before it, '-' pads after it, and '0' pads between
  // the prefix and the digits. Negative values show their 32-bit pattern, so -1 is FFFFFFFF even
  // with h, while b keeps the low byte: 511 is 0x1FF, giving FF. A real is rounded first, so 30.6
  // gives 31, which is #H1F.
  const Row rows[] = {
      {__LINE__, L"%@Hd", false, 31, S_OK, "#H1F"},
      {__LINE__, L"%@Hd", false, 0, S_OK, "#H0"},
      {__LINE__, L"%@Qd", false, 8, S_OK, "#Q10"},
      {__LINE__, L"%@H8d", false, 31, S_OK, "    #H1F"},
      {__LINE__, L"%-@H8d|", false, 31, S_OK, "#H1F    |"},
      {__LINE__, L"%0@H8d", false, 31, S_OK, "#H00001F"},
      {__LINE__, L"%@H3d", false, 31, S_OK, "#H1F"},
      {__LINE__, L"%@H.4d", false, 31, S_OK, "#H001F"},
      {__LINE__, L"%0@H3d", false, 0, S_OK, "#H0"},
      {__LINE__, L"%@Hd", false, -1, S_OK, "#HFFFFFFFF"},
      {__LINE__, L"%@Hhd", false, -1, S_OK, "#HFFFFFFFF"},
      {__LINE__, L"%@Qd", false, -1, S_OK, "#Q37777777777"},
      {__LINE__, L"%@Hbd", false, 511, S_OK, "#HFF"},
      {__LINE__, L"%@Hlf", true, 30.6, S_OK, "#H1F"},
  };
  for (const Row& r : rows) Check(r);
  EXPECT_EQ(Format(L"%@HId", -1LL).text, "#HFFFFFFFFFFFFFFFF");
  // 2^40 is 2·8^13, so its octal form is 2 followed by thirteen zeros.
  EXPECT_EQ(Format(L"%@QId", 1LL << 40).text, "#Q20000000000000");
}

TEST(WriteIeeeNumbersTest, BinaryForm) {
  const Row rows[] = {
      {__LINE__, L"%@Bd", false, 5, S_OK, "#B101"},
      {__LINE__, L"%@Bd", false, 0, S_OK, "#B0"},
      {__LINE__, L"%@B.6d", false, 5, S_OK, "#B000101"},
      {__LINE__, L"%@B10d", false, 5, S_OK, "     #B101"},
      {__LINE__, L"%0@B10d", false, 5, S_OK, "#B00000101"},
      {__LINE__, L"%-@B10d|", false, 5, S_OK, "#B101     |"},
      {__LINE__, L"%0@B10.4d", false, 5, S_OK, "    #B0101"},
      {__LINE__, L"%+@Bd", false, 5, S_OK, "#B101"},
      {__LINE__, L"%@Bd", false, -1, S_OK, "#B" + std::string(32, '1')},
      {__LINE__, L"%@Blf", true, 4.5, S_OK, "#B101"},
  };
  for (const Row& r : rows) Check(r);
  EXPECT_EQ(Format(L"%@BId", -1LL).text, "#B" + std::string(64, '1'));
}

// A real that rounds outside 32 bits, or NaN, has no integer form.
TEST(WriteIeeeNumbersTest, RealsOutsideTheIntegerRangeAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  // 2147483647.4 rounds to the 32-bit maximum and -2147483648.5 to the minimum. 2147483647.5 and
  // -2147483648.6 round one past those limits, and infinities and NaN have no integer at all.
  const Row rows[] = {
      {__LINE__, L"%@Hlf", true, 2147483647.4, S_OK, "#H7FFFFFFF"},
      {__LINE__, L"%@Hlf", true, -2147483648.5, S_OK, "#H80000000"},
      {__LINE__, L"%@Hlf", true, 2147483647.5, E_INVALIDARG, ""},
      {__LINE__, L"%@1lf", true, -2147483648.6, E_INVALIDARG, ""},
      {__LINE__, L"%@1lf", true, 3e9, E_INVALIDARG, ""},
      {__LINE__, L"%@Qlf", true, std::nan(""), E_INVALIDARG, ""},
      {__LINE__, L"%@Blf", true, inf, E_INVALIDARG, ""},
      {__LINE__, L"%@1lf", true, -inf, E_INVALIDARG, ""},
  };
  for (const Row& r : rows) Check(r);
  const float floats[] = {1.0f, 5e9f};
  // One out-of-range element, 5e9, fails the whole list.
  EXPECT_EQ(Format(L"%@1,2f", floats).hr, E_INVALIDARG);
}

TEST(WriteIeeeNumbersTest, FormsApplyToEveryListElement) {
  const LONG values[] = {1, 26, 3};
  // Each element gets its own prefix, and the separator goes between elements. -1.25 in exponent
  // form with one decimal is expected as -1.2E+00.
  EXPECT_EQ(Format(L"%@H,3d", values).text, "#H1,#H1A,#H3");
  const double reals[] = {0.5, -1.25};
  EXPECT_EQ(Format(L"%@3.1(;)2lf", reals).text, "5.0E-01;-1.2E+00");
}

}  // namespace
