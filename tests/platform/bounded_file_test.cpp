#include "platform/bounded_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A file under /proc reports no size, so only the read itself can keep to
// the bound; a link is followed only when asked.
TEST(BoundedFile, TheReadStopsAtTheBoundWhateverTheSizeSaid) {
  struct Row {
    int line;
    const char* path;
    size_t bound;
    FinalLink link;
    FileReadFault fault;
  };
  const Row rows[] = {
      {__LINE__, "/proc/self/status", 16, FinalLink::Follow, FileReadFault::TooLarge},
      {__LINE__, "/proc/self/status", 1 << 20, FinalLink::Follow, FileReadFault::None},
      {__LINE__, "/proc/self/exe", 1 << 30, FinalLink::Refuse, FileReadFault::SymbolicLink},
      {__LINE__, "/proc/self", 1 << 20, FinalLink::Follow, FileReadFault::NotRegularFile},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::string bytes = "left over";
    const FileReadResult result = ReadBoundedFile(row.path, row.bound, row.link, &bytes);
    EXPECT_EQ(result.fault, row.fault);
    if (row.fault == FileReadFault::None) {
      EXPECT_NE(bytes.find("Name:"), std::string::npos);
    } else {
      EXPECT_EQ(bytes, "");
    }
  }
}

}  // namespace
