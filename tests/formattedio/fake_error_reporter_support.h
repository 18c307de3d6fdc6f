// A recording IErrorReporter for the formatted I/O tests: every report is kept
// with its method name and text arguments, and answers the HRESULT the message
// table gives it (out of memory, null pointer, invalid value, I/O error) or,
// for any other report, kOtherReport.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/i_error_reporter.h"

namespace formattedio_test {

// Each reporter of one of these four kinds returns its own code, so a test can tell from the
// HRESULT alone which kind of report the formatter made and passed on. kOtherReport marks every
// remaining report.
inline constexpr HRESULT kOutOfMemoryReport = MakeHResult(0x80047056u);  // message 20
inline constexpr HRESULT kNullPointerReport = MakeHResult(0x80047058u);  // message 22
inline constexpr HRESULT kInvalidValueReport = MakeHResult(0x80047010u); // message 8
inline constexpr HRESULT kIoErrorReport = MakeHResult(0x80044214u);      // message 42
inline constexpr HRESULT kOtherReport = MakeHResult(0x80047FFFu);

// X-macro naming the reporters that take only a detail string. Applied below through
// VQ_FORMATTEDIO_DETAIL_REPORT, it expands each name into an override that records that name with
// the detail and returns kOtherReport.
#define VQ_FORMATTEDIO_DETAIL_REPORTS(X)                                                                        \
  X(ReportIoTimeout) X(ReportCurrentMethodNotSupported) X(ReportCurrentPropertyNotSupported)                     \
  X(ReportAlreadyInitialized) X(ReportBadlyFormedSelector) X(ReportSimulationStateLocked) X(ReportCannotOpenFile) \
  X(ReportUnrecoverableFailure) X(ReportChannelNameRequired) X(ReportFileNotFound) X(ReportIdQueryFailed)        \
  X(ReportInstrumentError) X(ReportInvalidFileFormat) X(ReportInvalidPathName) X(ReportMissingOptionName)        \
  X(ReportMissingOptionValue) X(ReportNotConnected) X(ReportOperationInProgress) X(ReportFileReadError)          \
  X(ReportResetFailed) X(ReportUnknownResource) X(ReportStatusNotAvailable) X(ReportTooManyOpenFiles)            \
  X(ReportUnexpectedResponse) X(ReportUnknownChannelName) X(ReportUnknownSelectorName)                           \
  X(ReportUnknownPhysicalSelector) X(ReportFileWriteError) X(ReportErrorQueryNotSupported)                       \
  X(ReportIdQueryNotSupported) X(ReportResetNotSupported) X(ReportFirmwareRevisionQueryNotSupported)             \
  X(ReportSelfTestNotSupported)

class CRecordingErrorReporter final : public IErrorReporter {
 public:
  // One recorded call: hr is what the reporter returned for it, so a test can match results with
  // the call that produced them.
  struct Report {
    std::string method;
    std::vector<std::wstring> args;  // text arguments in order
    HRESULT hr;
  };
  // Public so that tests can inspect or clear it directly; nothing in the class empties it.
  std::vector<Report> reports;

  // The methods of the reports so far, in order.
  std::vector<std::string> Methods() const;
  // The last argument (the detail) of the last report, empty when none.
  std::wstring LastDetail() const;

// Stringizing with #Method makes the recorded name exactly the identifier of the override, e.g.
// ReportIoTimeout records "ReportIoTimeout".
#define VQ_FORMATTEDIO_DETAIL_REPORT(Method) \
  HRESULT Method(std::wstring_view detail) override { return Record(#Method, {detail}, kOtherReport); }
  VQ_FORMATTEDIO_DETAIL_REPORTS(VQ_FORMATTEDIO_DETAIL_REPORT)
#undef VQ_FORMATTEDIO_DETAIL_REPORT

  HRESULT ReportIoError(std::wstring_view detail) override { return Record("ReportIoError", {detail}, kIoErrorReport); }
  // Out-of-memory, null-pointer and invalid-value reports return the matching constants above
  // rather than kOtherReport.
  HRESULT ReportOutOfMemory(std::wstring_view detail) override {
    return Record("ReportOutOfMemory", {detail}, kOutOfMemoryReport);
  }
  HRESULT ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) override {
    return Record("ReportCurrentNullPointer", {parameter, detail}, kNullPointerReport);
  }
  // Arguments are kept in the order method, parameter, detail, so LastDetail finds the detail
  // last.
  HRESULT ReportNullPointer(std::wstring_view method, std::wstring_view parameter, std::wstring_view detail) override {
    return Record("ReportNullPointer", {method, parameter, detail}, kNullPointerReport);
  }
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, std::wstring_view value,
                             std::wstring_view detail) override {
    return Record("ReportInvalidValue", {method, parameter, value, detail}, kInvalidValueReport);
  }
  // The one reporter whose result is not fixed: it records only the text and returns the caller's
  // hr unchanged.
  HRESULT ReportText(HRESULT hr, std::wstring_view text) override { return Record("ReportText", {text}, hr); }

  HRESULT ReportMessage(LONG id, InsertList inserts) override;
  HRESULT ReportMessageDetail(LONG id, std::wstring_view detail, InsertList inserts) override;
  HRESULT ReportModelNotSupported(std::wstring_view feature, std::wstring_view detail) override;
  HRESULT ReportMethodNotSupported(std::wstring_view method, std::wstring_view detail) override;
  HRESULT ReportPropertyNotSupported(std::wstring_view property, std::wstring_view detail) override;
  HRESULT ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                 std::wstring_view detail) override;
  HRESULT ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value,
                                 const char* format, std::wstring_view detail) override;
  HRESULT ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter, double value,
                                   const char* format, std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value, std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value, const char* format,
                                        std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value, const char* format,
                                          std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                    std::wstring_view detail) override;
  HRESULT ReportUnknownOptionName(std::wstring_view name, std::wstring_view detail) override;
  HRESULT ReportUnknownOptionValue(std::wstring_view value, std::wstring_view detail) override;
  HRESULT ReportInvalidSelectorLevels(std::wstring_view rep_cap, std::wstring_view detail) override;
  HRESULT ReportInvalidRepCapRange(std::wstring_view range, std::wstring_view rep_cap,
                                   std::wstring_view detail) override;
  HRESULT ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                             std::wstring_view detail) override;
  HRESULT ReportEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter, std::wstring_view method,
                                      std::wstring_view detail) override;
  // Gives back empty text rather than a table message; see the definition.
  HRESULT FormatMessageFromTable(LONG id, InsertList inserts, std::wstring* text) override;
  HRESULT RaiseError(LONG id, std::wstring_view text) override;

 private:
  // Stores the call and returns hr; every override funnels through here.
  HRESULT Record(const char* method, std::initializer_list<std::wstring_view> args, HRESULT hr);
};

}  // namespace formattedio_test
