/*
 * Checks ParseLeadingInteger against a table: leading whitespace and one sign are skipped, reading
 * stops at the first non-digit, text without leading digits gives 0, and out-of-range values clamp
 * to LONG's limits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "driver/name_text.h"

// Register values, node path indices and trace counts are all read this way.
TEST(NameText, LeadingIntegerReadsLikeWcstolClampedTo32Bits) {
  struct Row {
    const wchar_t* text;
    LONG value;
  };
  const Row rows[] = {
      {L"  -12abc", -12},
      {L"+129\r\n", 129},
      {L"\v 7]", 7},
      {L"x5", 0},
      {L"", 0},
      {L"- 5", 0},
      {L"99999999999", std::numeric_limits<LONG>::max()},
      {L"-2147483648", std::numeric_limits<LONG>::min()},
      {L"-99999999999", std::numeric_limits<LONG>::min()},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ParseLeadingInteger(r.text), r.value) << testing::PrintToString(std::wstring(r.text));
  }
}
