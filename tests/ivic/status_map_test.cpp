// The translation of HRESULTs into IVI-C statuses, the texts each leaves on
// its session, and the status texts.
#include "ivic/status_map.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/message_table.h"
#include "ivic/string_out.h"
#include "ivicshared/ivi_session.h"
#include "platform/error_info.h"

namespace {

// Reinterprets the bits as a signed ViStatus, so that hex statuses above 0x7FFFFFFF compare equal
// to what the functions return.
constexpr ViStatus S(uint32_t bits) { return static_cast<ViStatus>(bits); }

// Installs error information on the calling thread with the given description, in the same way a
// driver reports a failure.
void SetThreadErrorInfo(const wchar_t* description) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.ReleaseAndGetAddressOf()), S_OK);
  create->SetDescription(description);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(&info), S_OK);
  ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);
}

class StatusMapTest : public ::testing::Test {
 protected:
  // Each test gets a fresh session. The thread's error information is cleared both before and
  // after, so no description leaks between tests.
  void SetUp() override {
    ASSERT_EQ(IviSession_New(&vi_), 0);
    SetErrorInfo(0, nullptr);
  }
  void TearDown() override {
    SetErrorInfo(0, nullptr);
    IviSession_Dispose(vi_);
  }

  // Reads (and so clears) the session's error.
  std::pair<ViStatus, std::string> TakeError() {
    ViStatus status = 0;
    char text[512] = {};
    EXPECT_EQ(IviSession_GetError(vi_, sizeof text, &status, text), 0);
    return {status, text};
  }

  ViSession vi_ = 0;
};

// Each row maps a run of message ids onto consecutive statuses. For example, in the row {9, 11,
// 0xBFFA0011}, message 10 maps to 0xBFFA0011 + 1 = 0xBFFA0012. Messages 8 and 45 both map to
// 0xBFFA4001.
TEST_F(StatusMapTest, EveryDriverMessageHasItsStatus) {
  struct Row {
    int line;
    LONG first_id, last_id;
    uint32_t first_status;
  };
  // Consecutive messages with consecutive statuses.
  const Row kRows[] = {
      {__LINE__, 2, 6, 0xBFFA0000},   {__LINE__, 7, 7, 0xBFFA000B},   {__LINE__, 8, 8, 0xBFFA4001},
      {__LINE__, 9, 11, 0xBFFA0011},  {__LINE__, 12, 12, 0xBFFA001D}, {__LINE__, 13, 13, 0xBFFA0020},
      {__LINE__, 14, 14, 0xBFFA0023}, {__LINE__, 15, 15, 0xBFFA0044}, {__LINE__, 16, 19, 0xBFFA0049},
      {__LINE__, 20, 23, 0xBFFA0056}, {__LINE__, 24, 36, 0xBFFA005B}, {__LINE__, 37, 41, 0x3FFA0065},
      {__LINE__, 42, 44, 0xBFFA4214}, {__LINE__, 45, 45, 0xBFFA4001},
  };
  // The count starts at 1 for message 1. Reaching kLastMessageId checks that the rows cover as
  // many ids as the table holds.
  LONG covered = 1;  // message 1 is success
  for (const Row& row : kRows) {
    for (LONG id = row.first_id; id <= row.last_id; ++id) {
      SCOPED_TRACE(testing::Message() << "line " << row.line << ", message " << id);
      const MessageEntry* message = FindMessage(id);
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(IviC_StatusFromHResult(vi_, message->hr),
                S(row.first_status + static_cast<uint32_t>(id - row.first_id)));
      ++covered;
    }
  }
  EXPECT_EQ(covered, kLastMessageId);
  // Message 1's HRESULT maps to success (0).
  EXPECT_EQ(IviC_StatusFromHResult(vi_, FindMessage(1)->hr), 0);
}

// The failure's status comes from the HRESULT, and its text comes from the thread's error
// information.
TEST_F(StatusMapTest, FailureTakesTheTextOfTheThreadsErrorInformation) {
  SetThreadErrorInfo(L"Quobel: Null pointer passed for method MeasureVoltage, parameter Val.");
  EXPECT_EQ(IviC_StatusFromHResult(vi_, MakeHResult(0x80047058)), S(0xBFFA0058));
  EXPECT_EQ(TakeError(),
            std::make_pair(S(0xBFFA0058),
                           std::string("Quobel: Null pointer passed for method MeasureVoltage, parameter Val.")));
  // The information was taken from the thread.
  ComPtr<IErrorInfo> left;
  // S_FALSE from GetErrorInfo means no information is left, so the mapping consumed it.
  EXPECT_EQ(GetErrorInfo(0, left.ReleaseAndGetAddressOf()), S_FALSE);
}

// A success-severity HRESULT maps to a warning status with the same low byte, here 0x00047066 to
// 0x3FFA0066. The warning carries the description as well.
TEST_F(StatusMapTest, WarningTakesItsTextToo) {
  SetThreadErrorInfo(L"Quobel: Reset is not supported by this instrument.");
  EXPECT_EQ(IviC_StatusFromHResult(vi_, MakeHResult(0x00047066)), S(0x3FFA0066));
  EXPECT_EQ(TakeError(),
            std::make_pair(S(0x3FFA0066), std::string("Quobel: Reset is not supported by this instrument.")));
}

// Without error information, a known HRESULT overwrites the older error with its status's own
// message. E_FAIL, which is not a driver message, gives 0x80000000 with an empty text, and still
// replaces the older error.
TEST_F(StatusMapTest, FailureWithoutErrorInformationReplacesAnOlderError) {
  IviSession_SetError(vi_, S(0xBFFA0061), "Quobel: The driver is already initialized.");
  EXPECT_EQ(IviC_StatusFromHResult(vi_, MakeHResult(0x8004701D)), S(0xBFFA001D));
  EXPECT_EQ(TakeError(),
            std::make_pair(S(0xBFFA001D), std::string("A connection to the instrument has not been established.")));

  IviSession_SetError(vi_, S(0xBFFA0061), "Quobel: The driver is already initialized.");
  EXPECT_EQ(IviC_StatusFromHResult(vi_, E_FAIL), S(0x80000000));
  EXPECT_EQ(TakeError(), std::make_pair(S(0x80000000), std::string()));
}

// The cases are S_OK, S_FALSE, S_MORE_DATA and 0x7FFFFFFF, the largest non-negative value. Each
// returns 0 and leaves the older error untouched.
TEST_F(StatusMapTest, SuccessIsNeverAnError) {
  struct Row {
    int line;
    HRESULT hr;
  };
  const Row kRows[] = {{__LINE__, S_OK}, {__LINE__, S_FALSE}, {__LINE__, S_MORE_DATA}, {__LINE__, 0x7FFFFFFF}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.line);
    IviSession_SetError(vi_, S(0xBFFA0061), "older");
    EXPECT_EQ(IviC_StatusFromHResult(vi_, row.hr), 0);
    EXPECT_EQ(TakeError(), std::make_pair(S(0xBFFA0061), std::string("older")));
  }
}

// Placeholders such as %1 are returned unexpanded. Statuses with no message, here 0x80000000 and
// 0xBFFA0010, give an empty text.
TEST_F(StatusMapTest, TextsAreTheirStatusesOwn) {
  struct Row {
    int line;
    uint32_t status;
    const wchar_t* text;
  };
  const Row kRows[] = {
      {__LINE__, 0, L"Success."},
      {__LINE__, 0xBFFA0000, L"Failure cannot recover."},
      {__LINE__, 0xBFFA0001, L"Instrument error detected.  Use ErrorQuery() to determine the error(s)."},
      {__LINE__, 0xBFFA0011, L"Does not support this class-compliant feature: method %1"},
      {__LINE__, 0xBFFA0013,
       L"Does not support this class-compliant feature:  (enumeration) value %1 passed as the value for parameter "
       L"%2 in method %3."},
      {__LINE__, 0xBFFA000C, L"Attribute ID not recognized."},
      {__LINE__, 0xBFFA0015, L"Wrong attribute accessor invoked for attribute type."},
      {__LINE__, 0xBFFA1190, L"Invalid session handle."},
      // Shared by messages 8 and 45: the range-check text stands.
      {__LINE__, 0xBFFA4001, L"Invalid value (%1) for method %2, parameter %3."},
      {__LINE__, 0xBFFA4216, L"Instrument model does not support this feature."},
      {__LINE__, 0x3FFA0069, L"Firmware revision query is not supported by this instrument."},
      {__LINE__, 0x80000000, L""},
      {__LINE__, 0xBFFA0010, L""},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(IviC_GetStatusMessage(S(row.status)), row.text);
  }
}

// With no error information on the thread, the status is returned as given and the session keeps
// its older error.
TEST_F(StatusMapTest, ErrorFromErrorInfoLeavesTheSessionAloneWithoutInformation) {
  IviSession_SetError(vi_, S(0xBFFA0061), "older");
  EXPECT_EQ(IviC_SetErrorFromErrorInfo(vi_, S(0xBFFA0059)), S(0xBFFA0059));
  EXPECT_EQ(TakeError(), std::make_pair(S(0xBFFA0061), std::string("older")));
}

// Texts are narrowed to ISO-8859-1. é fits as the byte 0xE9, and the euro sign, which has no code
// there, becomes '?'.
TEST_F(StatusMapTest, TextsReachTheSessionAsIso88591) {
  EXPECT_EQ(IviC_SetErrorText(vi_, S(0xBFFA0000), L"R\u00e9sistance \u20ac"), S(0xBFFA0000));
  EXPECT_EQ(TakeError(), std::make_pair(S(0xBFFA0000), std::string("R\xe9sistance ?")));
}

// A null string copies as empty. With no buffer and size 0, the function returns 1, the size the
// empty text's terminator needs.
TEST(CopyBstrToBufferTest, NullTextIsEmpty) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(IviC_CopyBstrToBuffer(nullptr, buffer, 1), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(IviC_CopyBstrToBuffer(nullptr, nullptr, 0), 1);
}

}  // namespace
