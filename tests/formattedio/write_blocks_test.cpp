// IEEE 488.2 blocks and raw binary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formattedio/formatted_io.h"
#include "tests/formattedio/write_fakes_support.h"

namespace {

using write_fakes::Format;
using write_fakes::MakeVector;
using write_fakes::RecordingBuffer;

// Builds a byte string from ints so expectations can spell out binary data, including zero bytes.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Written runs Printf into a RecordingBuffer whose swap flag is set as asked. It returns all the
// bytes written and keeps the status in last_hr_.
class WriteBlocksTest : public ::testing::Test {
 protected:
  // Printf into a recording buffer with the given swap flag.
  template <class... A>
  std::string Written(bool swap, const wchar_t* format, A... args) {
    RecordingBuffer buffer;
    buffer.swap = swap;
    last_hr_ = CFormattedIo::Printf(&buffer, nullptr, format, args...);
    return buffer.All();
  }
  HRESULT last_hr_ = S_OK;
};

// %3b gives '#', the digit count of the length (1), the length 3 and then the bytes. %B gives
// "#0", the bytes and a line feed. A count is required, a * count comes from the argument list,
// and a null array is refused.
TEST_F(WriteBlocksTest, DefiniteAndIndefiniteBlocks) {
  const BYTE bytes[] = {1, 2, 3};
  EXPECT_EQ(Format(L"%3b", bytes).text, "#13" + Bytes({1, 2, 3}));
  EXPECT_EQ(Format(L"%3B", bytes).text, "#0" + Bytes({1, 2, 3}) + "\n");
  EXPECT_EQ(Format(L"%0b", bytes).text, "#10");
  EXPECT_EQ(Format(L"%0B", bytes).text, "#0\n");
  EXPECT_EQ(Format(L"%*b", 2, bytes).text, "#12" + Bytes({1, 2}));
  EXPECT_EQ(Format(L"%b", bytes).hr, E_UNEXPECTED);
  EXPECT_EQ(Format(L"%2b", static_cast<BYTE*>(nullptr)).hr, E_INVALIDARG);
}

// The rows expect 0x0102 as bytes 1,2 with swap set and as 2,1 without. Format writes to no buffer
// and matches the unswapped form. With swap set, 1.0f goes out as its IEEE bytes 3f 80 00 00.
TEST_F(WriteBlocksTest, SwapFlagReversesEachElement) {
  const SHORT shorts[] = {0x0102, 0x0304};
  EXPECT_EQ(Written(true, L"%2hb", shorts), "#14" + Bytes({1, 2, 3, 4}));
  EXPECT_EQ(Written(false, L"%2hb", shorts), "#14" + Bytes({2, 1, 4, 3}));
  EXPECT_EQ(Format(L"%2hb", shorts).text, "#14" + Bytes({2, 1, 4, 3}));
  const LONG longs[] = {0x01020304};
  EXPECT_EQ(Written(true, L"%1lB", longs), "#0" + Bytes({1, 2, 3, 4}) + "\n");
  const float reals[] = {1.0f};
  EXPECT_EQ(Written(true, L"%1zb", reals), "#14" + Bytes({0x3f, 0x80, 0, 0}));
  const double doubles[] = {1.0};
  EXPECT_EQ(Written(true, L"%1Zb", doubles), "#18" + Bytes({0x3f, 0xf0, 0, 0, 0, 0, 0, 0}));
  const LONGLONG wide[] = {0x0102030405060708LL};
  EXPECT_EQ(Written(true, L"%1Ib", wide), "#18" + Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
}

// 250 doubles are 2000 bytes. "2000" has four digits, so the header is "#42000" and the total is 6
// + 2000 bytes.
TEST_F(WriteBlocksTest, LengthHeaderCountsBytes) {
  const std::vector<double> doubles(250, 0.0);
  EXPECT_EQ(Format(L"%250Zb", doubles.data()).text.substr(0, 6), "#42000");
  EXPECT_EQ(Format(L"%250Zb", doubles.data()).text.size(), 6u + 2000u);
}

// The header has one digit for the length of the length: nine digits at most;
// no block may exceed what a 32-bit count expresses.
TEST_F(WriteBlocksTest, BlockTooLongForItsHeaderIsRefused) {
  const BYTE one[] = {1};
  // 10^9 bytes needs ten length digits, and 250000000 LONGs are also 10^9 bytes. 2147483647
  // doubles exceed 32 bits. The indefinite %lB of 536870912 LONGs is 2^31 bytes, one past LONG's
  // maximum. Because the arrays have one element, each refusal must come before any element is
  // read.
  EXPECT_EQ(Format(L"%1000000000b", one).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%250000000lb", one).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%2147483647Zb", one).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%*Ib", 2147483647, one).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%536870912lB", one).hr, E_INVALIDARG);
}

// A SAFEARRAY block takes the whole array when there is no count or the count is 0; otherwise it
// takes at most the array's length, so 9 gives 5 bytes. The size letter must match the element
// type, so h on a VT_UI1 array is refused.
TEST_F(WriteBlocksTest, SafeArrayBlocks) {
  const BYTE five[] = {1, 2, 3, 4, 5};
  CSafeArray array(MakeVector(VT_UI1, five, 5));
  EXPECT_EQ(Format(L"%$Sb", array.Get()).text, "#15" + Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(Format(L"%2$Sb", array.Get()).text, "#12" + Bytes({1, 2}));
  EXPECT_EQ(Format(L"%9$Sb", array.Get()).text, "#15" + Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(Format(L"%0$SB", array.Get()).text, "#0" + Bytes({1, 2, 3, 4, 5}) + "\n");
  EXPECT_EQ(Format(L"%$Shb", array.Get()).hr, E_INVALIDARG);
  EXPECT_EQ(Format(L"%$Sb", static_cast<SAFEARRAY*>(nullptr)).hr, E_INVALIDARG);
  const SHORT shorts[] = {0x0102};
  CSafeArray i2(MakeVector(VT_I2, shorts, 1));
  EXPECT_EQ(Written(true, L"%$Shb", i2.Get()), "#12" + Bytes({1, 2}));
}

// Raw %y writes the most significant byte first whatever the swap flag, and !ob and !ol choose the
// order. In %1!oly the l is taken as the order, which leaves byte elements, so one byte is
// written. %1!olly writes one LONG, low byte first.
TEST_F(WriteBlocksTest, RawBinaryByteOrder) {
  const SHORT shorts[] = {0x0102, 0x0304};
  EXPECT_EQ(Written(false, L"%2hy", shorts), Bytes({1, 2, 3, 4}));
  EXPECT_EQ(Written(true, L"%2hy", shorts), Bytes({1, 2, 3, 4}));
  EXPECT_EQ(Written(true, L"%2!obhy", shorts), Bytes({1, 2, 3, 4}));
  EXPECT_EQ(Written(true, L"%2!olhy", shorts), Bytes({2, 1, 4, 3}));
  const LONG longs[] = {0x01020304};
  EXPECT_EQ(Format(L"%1!oly", longs).text, Bytes({4}));
  EXPECT_EQ(Format(L"%1!olly", longs).text, Bytes({4, 3, 2, 1}));
  EXPECT_EQ(Format(L"%1ly", longs).text, Bytes({1, 2, 3, 4}));
  const LONGLONG wide[] = {0x0102030405060708LL};
  EXPECT_EQ(Format(L"%1Iy", wide).text, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Format(L"%y", longs).hr, E_UNEXPECTED);
  EXPECT_EQ(Format(L"%1y", static_cast<BYTE*>(nullptr)).hr, E_INVALIDARG);
}

TEST_F(WriteBlocksTest, RawSafeArrayCountNeverReadsPastTheArray) {
  const BYTE five[] = {1, 2, 3, 4, 5};
  CSafeArray array(MakeVector(VT_UI1, five, 5));
  // Unlike a block, a raw SAFEARRAY count of 0 writes nothing. Larger counts are clamped to the
  // array's five elements.
  EXPECT_EQ(Format(L"[%0$Sy]", array.Get()).text, "[]");
  EXPECT_EQ(Format(L"%$Sy", array.Get()).text, Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(Format(L"%2$Sy", array.Get()).text, Bytes({1, 2}));
  EXPECT_EQ(Format(L"%9$Sy", array.Get()).text, Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(Format(L"%$Shy", array.Get()).hr, E_INVALIDARG);
}

}  // namespace
