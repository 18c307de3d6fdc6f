/*
 * Checks the message table and the error reporter that turns its rows into error information on
 * the thread. The table tests walk every id from kFirstMessageId to kLastMessageId and check
 * formatting, lookup by number and by name, help flags and some exact texts with their results.
 * The fixture tests give a CQuobelErrorReporter a fixed call context, make one report, and read
 * back what it left with TakeThreadError. The node tests make a driver object with NewQuobel and
 * either push and pop a call context around its own reports or report with no call context at all.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <span>

#include "resources/message_table.h"
#include "driver/quobel_error_reporter.h"
#include "quobel_interfaces.h"
#include "quobel_test_support.h"

namespace {

// Both lookups return the same descriptor, which names IQuobel and put_VoltageLimit. Every report
// made through the fixture's reporter therefore names that interface and method.
class FixedCallContext : public ICallContextProvider {
 public:
  FixedCallContext() : descriptor_(IQuobel::kIid, L"IQuobel", L"put_VoltageLimit") {}
  const CMethodDescriptor& GetCallContext() override { return descriptor_; }
  // Never returns null, so the fixture tests always run with a call context present.
  const CMethodDescriptor* FindCallContext() override { return &descriptor_; }

 private:
  CMethodDescriptor descriptor_;
};

class ErrorReporterTest : public ::testing::Test {
 protected:
  // Clears error information a previous test may have left on the thread, so TakeThreadError sees
  // only this test's report.
  void SetUp() override { SetErrorInfo(0, nullptr); }
  FixedCallContext context_;
  // Declared after context_ because members are initialised in declaration order, so the context
  // exists before the reporter takes its address.
  CQuobelErrorReporter reporter_{CLSID_Quobel, &context_};
};

}  // namespace

TEST(MessageTable, EveryIdFormatsWithItsInserts) {
  for (LONG id = kFirstMessageId; id <= kLastMessageId; ++id) {
    SCOPED_TRACE(id);
    std::wstring text;
    // Every id gets three inserts, and a message that uses fewer must still format. Each result
    // must start with the driver's prefix, keep no unreplaced % marker and have no trailing space.
    ASSERT_TRUE(FormatMessageText(id, {L"<1>", L"<2>", L"<3>"}, &text));
    EXPECT_EQ(text.rfind(L"Quobel:", 0), 0u);
    EXPECT_EQ(text.find(L"%"), std::wstring::npos);
    EXPECT_NE(text.back(), L' ');
  }
  std::wstring text;
  // Ids 0 and 46 lie outside the table, so formatting them fails instead of producing text.
  EXPECT_FALSE(FormatMessageText(0, {}, &text));
  EXPECT_FALSE(FormatMessageText(46, {}, &text));
}

TEST(MessageTable, EveryNumberNamesOneMessageWithAResultOfItsOwn) {
  const std::span<const MessageEntry> messages = Messages();
  // The table is dense, with one row per id from first to last, so any gap or extra row changes
  // this count.
  ASSERT_EQ(messages.size(), static_cast<size_t>(kLastMessageId - kFirstMessageId + 1));
  std::set<HRESULT> results;
  for (LONG id = kFirstMessageId; id <= kLastMessageId; ++id) {
    SCOPED_TRACE(id);
    const MessageEntry* message = FindMessage(id);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->id, id);
    // FindMessage must hand back the row at offset id - kFirstMessageId in Messages(), so the rows
    // are stored in id order.
    EXPECT_EQ(message, &messages[static_cast<size_t>(id - kFirstMessageId)]);
    // set::insert returns false for a value already present, which catches two messages sharing
    // one result code.
    EXPECT_TRUE(results.insert(message->hr).second) << "HRESULT shared with another message";
  }
  // The names reach the same rows as the numbers.
  EXPECT_EQ(FindMessage(MessageId::NotConnected)->id, 12);
  EXPECT_EQ(FindMessage(MessageId::NullPointer)->id, 22);
  EXPECT_EQ(FindMessage(MessageId::ErrorInvalidValue)->id, 45);
}

TEST(MessageTable, OnlyTheMessagesOfTheTypeLibraryCarryHelp) {
  for (LONG id = kFirstMessageId; id <= kLastMessageId; ++id) {
    SCOPED_TRACE(id);
    // Help belongs to ids 42 and above and to no id below 42.
    EXPECT_EQ(MessageHasHelp(id), id >= 42);
  }
}

TEST(MessageTable, TextsAndResultsOfSelectedIds) {
  struct Row {
    LONG id;
    InsertList inserts;
    const wchar_t* text;
    uint32_t hr;
  };
  // The order of inserts follows each message. Message 8 takes value, method, parameter, while
  // message 11 takes value, parameter, method. An empty insert in message 42 leaves the bare ":
  // .", and message 45 with no inserts formats to the prefix alone.
  const Row rows[] = {
      {3, {}, L"Quobel: Instrument error detected.  Use ErrorQuery() to determine error(s).", 0x80047001},
      {8, {L"99", L"put_VoltageLimit", L"val"}, L"Quobel: Invalid value (99) for method put_VoltageLimit, parameter val.",
       0x80047010},
      {11, {L"VARIANT_TRUE", L"val", L"put_InterchangeCheck"},
       L"Quobel: Does not support this class-compliant feature: (enumeration) value VARIANT_TRUE passed as the value "
       L"for parameter val in method put_InterchangeCheck.",
       0x80047013},
      {33, {L"1-9", L"Ch"}, L"Quobel: The range 1-9 is not valid for the repeated capability Ch.", 0x80047064},
      {37, {}, L"Quobel: ID Query is not supported by this instrument.", 0x00047065},
      {42, {L""}, L"Quobel: I/O error: .", 0x80044214},
      // An insert that ends its own sentence ends the message's too.
      {42, {L"the port is gone."}, L"Quobel: I/O error: the port is gone.", 0x80044214},
      {43, {L"no reply in 2000 ms."}, L"Quobel: I/O timeout error: no reply in 2000 ms.", 0x80044215},
      {45, {}, L"Quobel:", 0x80044001},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    std::wstring text;
    ASSERT_TRUE(FormatMessageText(r.id, r.inserts, &text));
    EXPECT_EQ(text, r.text);
    // MakeHResult turns each unsigned literal into an HRESULT for comparison with the row's stored
    // result.
    EXPECT_EQ(FindMessage(r.id)->hr, MakeHResult(r.hr));
  }
}

TEST_F(ErrorReporterTest, InvalidDoubleNamesValueMethodAndParameter) {
  // The number text must not follow the process locale.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale may overwrite the string it returned on its next call, so the old name is copied
  // before switching.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Under a locale whose decimal separator is a comma, 80.25 must still appear with a point. The
  // number is therefore formatted without regard to LC_NUMERIC.
  EXPECT_EQ(reporter_.ReportCurrentInvalidDoubleValue(L"val", 80.25, "%.15g", L""), MakeHResult(0x80047010));
  // Restored straight after the report so the remaining checks and later tests run under the saved
  // locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  const ThreadError e = TakeThreadError();
  EXPECT_EQ(e.description, L"Quobel: Invalid value (80.25) for method put_VoltageLimit, parameter val.");
  // The source is the ProgID, and message 8 carries no help file or context.
  EXPECT_EQ(e.source, L"Quobel.Quobel.1");
  EXPECT_EQ(e.iid, IQuobel::kIid);
  EXPECT_EQ(e.help_file, L"");
  EXPECT_EQ(e.help_context, 0u);
}

TEST_F(ErrorReporterTest, DetailGoesOnALineOfItsOwn) {
  // A non-empty detail is appended after CR LF. An empty detail adds nothing, not even the line
  // break.
  reporter_.ReportUnexpectedResponse(L"Unexpected value 'x' for enum 'VARIANT_BOOL'.");
  EXPECT_EQ(TakeThreadError().description,
            L"Quobel: Unexpected response from the instrument.\r\nUnexpected value 'x' for enum 'VARIANT_BOOL'.");
  reporter_.ReportUnexpectedResponse(L"");
  EXPECT_EQ(TakeThreadError().description, L"Quobel: Unexpected response from the instrument.");
}

TEST_F(ErrorReporterTest, HelpOnlyForTheIoMessages) {
  // The I/O message sets help file Quobel.chm with context 3, while NotConnected leaves both
  // empty.
  EXPECT_EQ(reporter_.ReportIoError(L"detail"), MakeHResult(0x80044214));
  ThreadError e = TakeThreadError();
  EXPECT_EQ(e.help_file, L"Quobel.chm");
  EXPECT_EQ(e.help_context, 3u);
  EXPECT_EQ(reporter_.ReportNotConnected(L""), MakeHResult(0x8004701D));
  e = TakeThreadError();
  EXPECT_EQ(e.help_file, L"");
  EXPECT_EQ(e.help_context, 0u);
}

TEST_F(ErrorReporterTest, WarningsStillLeaveErrorInformation) {
  // This result has the high bit clear, so it is not a failure code, yet the reporter still leaves
  // error information. For Success there is no failure code, so ReportMessage returns
  // DISP_E_EXCEPTION.
  EXPECT_EQ(reporter_.ReportIdQueryNotSupported(L""), MakeHResult(0x00047065));
  EXPECT_TRUE(TakeThreadError().present);
  EXPECT_EQ(reporter_.ReportErrorInvalidValue(L""), MakeHResult(0x80044001));
  EXPECT_EQ(TakeThreadError().description, L"Quobel:");
  EXPECT_EQ(reporter_.ReportMessage(MessageId::Success, {}), DISP_E_EXCEPTION);  // success has no failure code
}

TEST_F(ErrorReporterTest, UnknownIdTakesTheInternalErrorPath) {
  // Id 99 has no row, so the reporter falls back to an internal-error text naming the resource id,
  // language id and a reason. That text carries GUID_NULL as its interface, and the call returns
  // DISP_E_EXCEPTION.
  EXPECT_EQ(reporter_.ReportMessage(MessageId{99}, {}), DISP_E_EXCEPTION);
  const ThreadError e = TakeThreadError();
  EXPECT_EQ(e.iid, GUID_NULL);
  EXPECT_EQ(e.description.rfind(L"Internal Error: Unable to retrieve and format error message from message table.\n"
                                L"Resource ID = 99\nLanguage ID = 0\nReason = '",
                                0),
            0u);
  // RaiseError with an unknown id keeps the caller's text as the description and returns
  // E_UNEXPECTED.
  EXPECT_EQ(reporter_.RaiseError(MessageId{99}, L"text"), E_UNEXPECTED);
  EXPECT_EQ(TakeThreadError().description, L"text");
}

TEST_F(ErrorReporterTest, IoErrorQuotesTheThreadsErrorDescription) {
  ComPtr<ICreateErrorInfo> create;
  CreateErrorInfo(create.ReleaseAndGetAddressOf());
  create->SetDescription(L"socket closed");
  ComPtr<IErrorInfo> info;
  create.As(&info);
  // The thread's error object now holds "socket closed". An empty detail makes ReportIoTimeout
  // quote it as the message's insert.
  SetErrorInfo(0, info.Get());
  reporter_.ReportIoTimeout(L"");
  EXPECT_EQ(TakeThreadError().description, L"Quobel: I/O timeout error: socket closed.");
}

TEST(NodeReports, IoErrorMovesTheDescriptionToTheDetailLine) {
  ComPtr<Quobel> q = NewQuobel();
  ComPtr<ICreateErrorInfo> create;
  CreateErrorInfo(create.ReleaseAndGetAddressOf());
  create->SetDescription(L"socket closed");
  ComPtr<IErrorInfo> info;
  create.As(&info);
  // The pushed context is popped only after the report, so the report sees MeasureVoltage and the
  // context stack is balanced again afterwards.
  q->PushCallContext(Descriptor(MethodId::IQuobel_MeasureVoltage));
  SetErrorInfo(0, info.Get());
  // In the node's form the thread's description goes on the detail line after CR LF, and the
  // insert stays empty.
  EXPECT_EQ(q->ReportIoError(), MakeHResult(0x80044214));
  q->PopCallContext();
  EXPECT_EQ(TakeThreadError().description, L"Quobel: I/O error: .\r\nsocket closed");
}

TEST(NodeReports, TypedInvalidValuesUseTheirFormats) {
  ComPtr<Quobel> q = NewQuobel();
  q->PushCallContext(Descriptor(MethodId::IQuobel_put_LevelA));
  struct Row {
    std::function<HRESULT()> report;
    const wchar_t* want;
  };
  // Each typed overload formats its value: bool true as 1 and SHORT with its sign. A float is
  // widened to double and written with 15 significant digits, so 0.1f shows its binary error. A
  // large double appears in exponent form and text is quoted as given.
  const Row rows[] = {
      {[&] { return q->ReportInvalidValue(L"m", L"p", true); }, L"Quobel: Invalid value (1) for method m, parameter p."},
      {[&] { return q->ReportInvalidValue(L"m", L"p", SHORT{-3}); }, L"Quobel: Invalid value (-3) for method m, parameter p."},
      {[&] { return q->ReportInvalidValue(L"m", L"p", 0.1f); },
       L"Quobel: Invalid value (0.100000001490116) for method m, parameter p."},
      {[&] { return q->ReportInvalidValue(L"m", L"p", 1e300); }, L"Quobel: Invalid value (1e+300) for method m, parameter p."},
      {[&] { return q->ReportInvalidValue(L"m", L"p", std::wstring_view(L"txt")); },
       L"Quobel: Invalid value (txt) for method m, parameter p."},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.report(), MakeHResult(0x80047010));
    EXPECT_EQ(TakeThreadError().description, r.want);
  }
  q->PopCallContext();
}

TEST(NodeReports, OutsideACallTheyNameNoInterfaceAndReturnTheirResult) {
  ComPtr<Quobel> q = NewQuobel();
  // A fresh object has no call context, so its reports name GUID_NULL and an empty method but
  // still return the message's own result.
  ASSERT_FALSE(q->HasCallContext());
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(q->GetErrorReporter()->ReportIoError(L"while closing"), MakeHResult(0x80044214));
  ThreadError e = TakeThreadError();
  EXPECT_EQ(e.iid, GUID_NULL);
  EXPECT_EQ(e.description, L"Quobel: I/O error: .\r\nwhile closing");
  EXPECT_EQ(q->GetErrorReporter()->ReportCurrentInvalidValue(L"val", L"7", L""), MakeHResult(0x80047010));
  e = TakeThreadError();
  EXPECT_EQ(e.iid, GUID_NULL);
  EXPECT_EQ(e.description, L"Quobel: Invalid value (7) for method , parameter val.");
}
