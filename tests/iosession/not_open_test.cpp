#include "iosession/not_open.h"

#include <gtest/gtest.h>

#include "fake_error_reporter_support.h"

namespace {

TEST(CheckOpen, AnOpenSessionPassesWithoutAReport) {
  CRecordingReporter reporter;
  EXPECT_EQ(CheckOpen(true, &reporter), S_OK);
  EXPECT_EQ(CheckOpen(true, nullptr), S_OK);
  EXPECT_TRUE(reporter.reports.empty());
}

TEST(CheckOpen, AClosedSessionRaisesMessage12WithAnEmptyDetail) {
  CRecordingReporter reporter;
  reporter.result = MakeHResult(0x8004701Du);
  EXPECT_EQ(CheckOpen(false, &reporter), reporter.result);
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].method, "ReportNotConnected");
  EXPECT_EQ(reporter.reports[0].args, std::vector<std::wstring>{L""});
}

TEST(CheckOpen, WithoutAReporterTheRefusalStillFails) {
  EXPECT_EQ(CheckOpen(false, nullptr), kNotConnectedHResult);
  EXPECT_TRUE(FAILED(kNotConnectedHResult));
}

}  // namespace
