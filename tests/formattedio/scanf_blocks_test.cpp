// Definite-length blocks (%b) and raw binary (%y).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formattedio/scanf/scan_blocks.h"
#include "scan_fixture_support.h"

namespace formattedio_test {
namespace {

// Exercises the %b conversion, which reads a definite-length block such as "#15abcde" (one length
// digit, five data bytes), and the %y conversion, which reads raw bytes. Each case feeds a
// scripted reply through the fixture's low-level I/O and instrument buffer. It then checks the
// HRESULT, the stored elements and the byte order that the swap flag or the !ob and !ol modifiers
// choose. Destinations are fixed arrays, sized by a width or a "#" count, or SAFEARRAYs built from
// the data that arrives.
class ScanfBlocksTest : public ScanfFixture {};

TEST_F(ScanfBlocksTest, BlockIntoALargerArrayAsksForItsBytesOnly) {
  // The header arrives alone in the first raw read. The data read after it must ask for exactly
  // the 5 announced bytes, not the 10 the array holds, with termination-character detection off so
  // no data byte can end it. Detection must be back on afterwards.
  io_.AddChunk("#15", S_MORE_DATA);
  io_.AddChunk("abcde\r\n", S_OK);
  char data[10] = {};
  LONG count = 10;
  // The result is S_MORE_DATA because the "\r\n" after the block is still unread, and the count
  // drops from 10 to the 5 elements stored.
  EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L"%#b", &count, data), S_MORE_DATA);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::string(data, 5), "abcde");
  ASSERT_EQ(io_.reads.size(), 2u);
  EXPECT_EQ(io_.reads[1].count, 5);
  EXPECT_FALSE(io_.reads[1].term_char);
  EXPECT_TRUE(io_.term_char_enabled);
}

TEST_F(ScanfBlocksTest, BlockLongerThanTheArrayIsReadToItsEnd) {
  char data[3] = {};
  LONG after = 0;
  // The block holds five bytes but the width takes three. "de" must still be consumed and dropped,
  // or the ";" literal would meet "d" and %d would never reach 7.
  EXPECT_EQ(Scan("#15abcde;7\r\n", L"%3b;%d", data, &after), S_OK);
  EXPECT_EQ(std::string(data, 3), "abc");
  EXPECT_EQ(after, 7);
}

TEST_F(ScanfBlocksTest, ElementsFollowTheSwapFlag) {
  const std::string reply = std::string("#18") + "\x01\x02\x03\x04\x05\x06\x07\x08" + "\r\n";
  for (const bool swap : {true, false}) {
    SCOPED_TRACE(swap);
    Reset();
    buffer_.SetSwapBytes(swap);
    SHORT values[4] = {};
    EXPECT_EQ(Scan(reply, L"%4hb", values), S_OK);
    // The eight data bytes make four SHORTs. With swapping on, 01 02 becomes 0x0102; with it off
    // the bytes stay as sent, which the expected 0x0201 ties to a little-endian host.
    const std::vector<SHORT> want = swap ? std::vector<SHORT>{0x0102, 0x0304, 0x0506, 0x0708}
                                         : std::vector<SHORT>{0x0201, 0x0403, 0x0605, 0x0807};
    EXPECT_EQ(std::vector<SHORT>(values, values + 4), want);
  }
}

TEST_F(ScanfBlocksTest, DoublesComeBigEndianByDefault) {
  const double values[2] = {1.5, -1024.25};
  std::string data(reinterpret_cast<const char*>(values), sizeof values);
  // Reversing each 8-byte group puts the host's doubles into big-endian order. "#216" announces
  // two length digits and 16 bytes, which is two doubles.
  for (size_t i = 0; i < 2; ++i) std::reverse(data.begin() + 8 * i, data.begin() + 8 * (i + 1));
  double got[2] = {};
  LONG count = 2;
  EXPECT_EQ(Scan("#216" + data + "\r\n", L"%#Zb", &count, got), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(got[0], 1.5);
  EXPECT_EQ(got[1], -1024.25);
}

TEST_F(ScanfBlocksTest, RawBinaryByteOrder) {
  struct Row {
    int line;
    const wchar_t* format;
    std::vector<BYTE> want;  // the destination's bytes in memory
  };
  // The reply bytes are 01 02 03 04. Unless !ol is given, each element is taken big-endian, so a
  // SHORT's two bytes land reversed in memory and %1ly reverses all four as one element.
  const Row rows[] = {
      {__LINE__, L"%2hy", {0x02, 0x01, 0x04, 0x03}},
      {__LINE__, L"%2!obhy", {0x02, 0x01, 0x04, 0x03}},
      {__LINE__, L"%2!olhy", {0x01, 0x02, 0x03, 0x04}},
      {__LINE__, L"%2!oly", {0x01, 0x02}},
      {__LINE__, L"%1ly", {0x04, 0x03, 0x02, 0x01}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Reset();
    BYTE data[8] = {};
    EXPECT_TRUE(SUCCEEDED(Scan("\x01\x02\x03\x04\r\n", row.format, data)));
    EXPECT_EQ(std::vector<BYTE>(data, data + row.want.size()), row.want);
  }
}

TEST_F(ScanfBlocksTest, MalformedHeadersAndMissingCounts) {
  struct Row {
    int line;
    const char* reply;
    const wchar_t* format;
    HRESULT hr;
  };
  // "#A5" fails because the character after "#" must be a digit, and "#3" fails because its three
  // length digits are missing. A bare %y gives an array no count, and an empty reply has no bytes
  // for %2y.
  const Row rows[] = {
      {__LINE__, "#A5abcde\r\n", L"%5b", E_UNEXPECTED},
      {__LINE__, "#2x5abcde\r\n", L"%5b", E_UNEXPECTED},   // length digits only
      {__LINE__, " #15abcde\r\n", L"%5b", E_UNEXPECTED},   // no blank before "#"
      {__LINE__, "#15ab\r\n", L"%5b", E_UNEXPECTED},       // shorter than announced
      {__LINE__, "#3\r\n", L"%5b", E_UNEXPECTED},
      {__LINE__, "#15abcde\r\n", L"%b", E_UNEXPECTED},     // an array needs a count
      {__LINE__, "abcde\r\n", L"%y", E_UNEXPECTED},
      {__LINE__, "", L"%2y", E_UNEXPECTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Reset();
    char data[8] = {};
    EXPECT_EQ(Scan(row.reply, row.format, data), row.hr);
    EXPECT_TRUE(SentinelUntouched());
  }
}

TEST_F(ScanfBlocksTest, HugeAnnouncedLengthAllocatesOnlyWhatArrives) {
  CSafeArray array;
  // The first 9 announces nine length digits, so the header claims 999999999 bytes while only
  // "9abc\r\n" follows. The scan fails and the pointer stays null.
  EXPECT_EQ(Scan("#9999999999abc\r\n", L"%$Sb", array.ReleaseAndGetAddressOf()), E_UNEXPECTED);
  EXPECT_EQ(array.Get(), nullptr);
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(ScanfBlocksTest, SafeArrayTargets) {
  CSafeArray block;
  // "#14" carries four bytes, which is two SHORTs. The second, 03 04, reads as 0x0304 because
  // blocks are big-endian by default.
  EXPECT_EQ(Scan("#14\x01\x02\x03\x04\r\n", L"%$Shb", block.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_NE(block.Get(), nullptr);
  EXPECT_EQ(block.Get()->rgsabound[0].cElements, 2u);
  EXPECT_EQ(static_cast<SHORT*>(block.Get()->pvData)[1], 0x0304);
  Reset();
  const std::string raw(2500, '\x07');
  CSafeArray rest;
  LONG count = -1;
  // %y into a SAFEARRAY takes the 2500 data bytes and the two terminator bytes as well.
  EXPECT_EQ(Scan(raw + "\r\n", L"%$Sy", rest.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_NE(rest.Get(), nullptr);
  EXPECT_EQ(rest.Get()->rgsabound[0].cElements, 2502u);  // raw data keeps every byte
  (void)count;
  Reset();
  CSafeArray first_two;
  EXPECT_EQ(Scan("#18abcdefgh\r\n", L"%2$Slb", first_two.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(first_two.Get()->rgsabound[0].cElements, 2u);
}

TEST_F(ScanfBlocksTest, SuppressedBlockIsDiscarded) {
  LONG after = 0;
  // "#210" announces 10 bytes. The suppressed block consumes them without an argument, so the only
  // argument goes to the %d after the comma.
  EXPECT_EQ(Scan("#210abcdefghij,5\r\n", L"%*b,%d", &after), S_OK);
  EXPECT_EQ(after, 5);
}

// The data of a definite block may hold any byte: a raw read that the
// termination character ended inside them, even right after the header, or a
// read terminator that the text reads would hide, are data all the same.
TEST_F(ScanfBlocksTest, DefiniteBlocksComeWholeWhateverTheirDataHold) {
  using Chunk = CScriptedLowLevelIo::Chunk;
  struct Row {
    int line;
    const char* read_terminator;
    std::vector<Chunk> chunks;
    std::string want;
    HRESULT hr;
  };
  // In the first row, "#13" announces three bytes: the "\n" that ended the first raw read, then
  // "ab". The last "\n" is left, hence S_MORE_DATA. In the final row the two data bytes are the
  // reply's own "\r\n", so nothing is left and the result is S_OK.
  const Row rows[] = {
      {__LINE__, "\n", {{"#13\n", S_TERM_CHAR}, {"ab\n", S_TERM_CHAR}}, "\nab", S_MORE_DATA},
      {__LINE__, "\r\n", {{"#14\r\n", S_TERM_CHAR}, {"ab\r\n", S_TERM_CHAR}}, "\r\nab", S_MORE_DATA},
      {__LINE__, "\r\n", {{"#16ab\n", S_TERM_CHAR}, {"cde\r\n", S_TERM_CHAR}}, "ab\ncde", S_MORE_DATA},
      {__LINE__, "\r\n", {{"#14a\n", S_TERM_CHAR}, {"b\n", S_TERM_CHAR}, {"\r\n", S_TERM_CHAR}}, "a\nb\n", S_MORE_DATA},
      // With the switch off, the direct read goes on through the next line feed.
      {__LINE__, "\r\n", {{"#16a\n", S_TERM_CHAR}, {"b\n", S_TERM_CHAR}, {"cd\r\n", S_TERM_CHAR}}, "a\nb\ncd", S_MORE_DATA},
      {__LINE__, "\n", {{"#13", S_MORE_DATA}, {"\nab\n", S_TERM_CHAR}}, "\nab", S_MORE_DATA},
      {__LINE__, "\r\n", {{"#12\r\n", S_OK}}, "\r\n", S_OK},  // END right after the data
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    for (const Chunk& c : row.chunks) io.AddChunk(c.bytes, c.status);
    // The sentinel queued after the chunks must still be pending at the end, which shows no raw
    // read went past the reply.
    io.AddMessage(kSentinel);
    CInstrBuffer buffer(&io, &reporter_, row.read_terminator, "\n");
    char data[8] = {};
    LONG count = 8;
    EXPECT_EQ(CFormattedIo::Scanf(&buffer, nullptr, L"%#b", &count, data), row.hr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(count)), row.want);
    EXPECT_TRUE(io.term_char_enabled);
    ASSERT_FALSE(io.Pending().empty());
    EXPECT_EQ(io.Pending().back().bytes, kSentinel);
  }
}

// A reply that ended at END is never read past: a definite block shorter than
// its header says is malformed, an indefinite block with nothing after "#0"
// is empty. So is one whose "#0" the termination character followed.
TEST_F(ScanfBlocksTest, ShortAndEmptyBlocksNeverReadPastTheirReply) {
  struct Row {
    int line;
    const char* reply;
    HRESULT end;
    HRESULT hr;
    LONG count;
  };
  const Row rows[] = {
      {__LINE__, "#15ab\r\n", S_OK, E_UNEXPECTED, 2},
      {__LINE__, "#15ab", S_OK, E_UNEXPECTED, 2},
      {__LINE__, "#0\r\n", S_OK, S_OK, 0},
      {__LINE__, "#0", S_OK, S_OK, 0},
      {__LINE__, "#0\r\n", S_TERM_CHAR, S_OK, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Reset();
    // 1u << 20 is a raw-read size larger than any reply, so each reply arrives in a single read
    // that ends with the row's status.
    io_.AddMessage(row.reply, 1u << 20, row.end);
    io_.AddMessage(kSentinel);
    char data[8] = {};
    LONG count = 8;
    const HRESULT hr = CFormattedIo::Scanf(&buffer_, nullptr, L"%#b", &count, data);
    EXPECT_EQ(hr, row.hr);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(count, row.count);
    }
    EXPECT_TRUE(SentinelUntouched());
  }
  Reset();
  Reply("#0\r\n");
  CSafeArray empty;
  EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L"%$Sb", empty.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_NE(empty.Get(), nullptr);
  // An empty block still yields an array, one with zero elements.
  EXPECT_EQ(empty.Get()->rgsabound[0].cElements, 0u);
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(ScanfBlocksTest, BlockAcrossManySmallRawReads) {
  std::string data;
  // The values 0 to 299 wrap past 255 as chars and include the "\r" and "\n" bytes, which inside a
  // definite block count as data. "#3300" announces 300 bytes, and Reply hands them over 7 at a
  // time.
  for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>(i));
  Reply("#3300" + data + "\r\n", 7);
  std::vector<char> got(300);
  EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L"%300b", got.data()), S_MORE_DATA);
  EXPECT_EQ(std::string(got.begin(), got.end()), data);
}

TEST_F(ScanfBlocksTest, SwapBytesReversesEachElement) {
  LONGLONG values[2] = {0x0102030405060708LL, 0x1112131415161718LL};
  // SwapBytes reverses each element's bytes in place. 1.0f is 0x3F800000, so after the swap 0x3F
  // comes first in memory.
  EXPECT_EQ(CFormattedIo::SwapBytes(values, 2), S_OK);
  EXPECT_EQ(values[0], 0x0807060504030201LL);
  EXPECT_EQ(values[1], 0x1817161514131211LL);
  float f = 1.0f;
  EXPECT_EQ(CFormattedIo::SwapBytes(&f, 1), S_OK);
  BYTE bytes[4];
  std::memcpy(bytes, &f, 4);
  EXPECT_EQ(bytes[0], 0x3F);
}

}  // namespace
}  // namespace formattedio_test
