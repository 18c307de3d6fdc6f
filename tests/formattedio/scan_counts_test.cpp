// Counts that come from the caller through "#".
#include <gtest/gtest.h>

#include "recording_error_reporter.h"
#include "formattedio/buffer/instr_buffer.h"
#include "formattedio/scanf/scanf_engine.h"
#include "scripted_low_level_io_support.h"

// Checks that a scan whose width and list count both come through "#" arguments fails with
// E_INVALIDARG and stores no element when either value is negative; the two rows put the -1 in
// each position.
TEST(ScanCounts, ANegativeCountIsRefusedWhicheverHashItComesFrom) {
  struct Row {
    int line;
    LONG first;
    LONG second;
  };
  const Row rows[] = {{__LINE__, -1, 3}, {__LINE__, 3, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    formattedio_test::CScriptedLowLevelIo io;
    io.AddMessage("1,2,3\n");
    CRecordingErrorReporter reporter;
    CInstrBuffer buffer(&io, &reporter, "\n", "\n");
    LONG width = r.first, count = r.second;
    LONG values[3] = {};
    EXPECT_EQ(CFormattedIo::Scanf(&buffer, nullptr, L"%#,#d", &width, &count, values), E_INVALIDARG);
    EXPECT_EQ(values[0], 0);
  }
}
