// The printf engine over the instrument buffer: what reaches the wire.
#include <gtest/gtest.h>

#include "recording_error_reporter.h"
#include "formattedio/formatted_io.h"
#include "formattedio/buffer/instr_buffer.h"
#include "scripted_low_level_io_support.h"

namespace {

using formattedio_test::CScriptedLowLevelIo;

class PrintfOverBufferTest : public ::testing::Test {
 protected:
  // Joins every write the scripted low-level io received, regardless of how it was split.
  std::string Wire() {
    std::string all;
    for (const auto& w : io_.writes) all += w.bytes;
    return all;
  }
  CScriptedLowLevelIo io_;
  CRecordingErrorReporter reporter_;
  // Declared after io_ and reporter_, so both exist when the buffer is built with their addresses.
  CInstrBuffer buffer_{&io_, &reporter_, "\n", "\n"};
};

}  // namespace

TEST_F(PrintfOverBufferTest, TextEndingWithTheTerminatorIsNotTerminatedTwice) {
  ASSERT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L"*RST\n"), S_OK);
  ASSERT_EQ(buffer_.FlushWrite(true), S_OK);
  // The format's own line feed serves as the terminator, so none is added.
  EXPECT_EQ(Wire(), "*RST\n");
}

TEST_F(PrintfOverBufferTest, TextWithoutTheTerminatorGetsIt) {
  ASSERT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L"VLIM %0.15lg", 12.5), S_OK);
  ASSERT_EQ(buffer_.FlushWrite(true), S_OK);
  EXPECT_EQ(Wire(), "VLIM 12.5\n");
}

TEST_F(PrintfOverBufferTest, BlockDataEndingWithALineFeedStillGetsTheTerminator) {
  const BYTE data[] = {1, 2, '\n'};
  ASSERT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L"DATA %3b", data), S_OK);
  ASSERT_EQ(buffer_.FlushWrite(true), S_OK);
  // %3b sends a definite-length block: "#13" means one length digit, 3 bytes; the data's final
  // line feed does not count as the terminator, so "\n" follows, 12 bytes in all.
  EXPECT_EQ(Wire(), std::string("DATA #13\x01\x02\n\n", 12));
}
