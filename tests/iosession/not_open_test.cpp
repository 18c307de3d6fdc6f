/*
 * Checks CheckOpen. An open session gives S_OK and no report, with or without a reporter. A closed
 * one fails, reporting message 12 with an empty detail through ReportNotConnected when a reporter
 * is given, and failing with kNotConnectedHResult when none is.
 */
#include "iosession/not_open.h"

#include <gtest/gtest.h>

#include "recording_error_reporter.h"

namespace {

TEST(CheckOpen, AnOpenSessionPassesWithoutAReport) {
  CRecordingErrorReporter reporter;
  EXPECT_EQ(CheckOpen(true, &reporter), S_OK);
  EXPECT_EQ(CheckOpen(true, nullptr), S_OK);
  EXPECT_TRUE(reporter.Reports().empty());
}

TEST(CheckOpen, AClosedSessionRaisesMessage12WithAnEmptyDetail) {
  CRecordingErrorReporter reporter;
  EXPECT_EQ(CheckOpen(false, &reporter), MakeHResult(0x8004701Du));
  EXPECT_EQ(reporter.Reports(), (std::vector<ReportRecord>{{"ReportNotConnected", 12, {L""}}}));
}

TEST(CheckOpen, WithoutAReporterTheRefusalStillFails) {
  EXPECT_EQ(CheckOpen(false, nullptr), kNotConnectedHResult);
  EXPECT_TRUE(FAILED(kNotConnectedHResult));
}

}  // namespace
