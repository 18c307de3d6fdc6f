// CRecordingReporter: an error reporter that records every report (its method
// name and its text arguments in order) and answers `result`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/i_error_reporter.h"

// The reports that take only a detail.
#define VQ_FAKE_DETAIL_REPORTS(X)                                                                                      \
  X(ReportIoError)                                                                                                     \
  X(ReportIoTimeout) X(ReportCurrentMethodNotSupported) X(ReportCurrentPropertyNotSupported)                           \
      X(ReportAlreadyInitialized) X(ReportBadlyFormedSelector) X(ReportSimulationStateLocked) X(ReportCannotOpenFile)  \
          X(ReportUnrecoverableFailure) X(ReportChannelNameRequired) X(ReportFileNotFound) X(ReportIdQueryFailed)      \
              X(ReportInstrumentError) X(ReportInvalidFileFormat) X(ReportInvalidPathName) X(ReportMissingOptionName)  \
                  X(ReportMissingOptionValue) X(ReportNotConnected) X(ReportOperationInProgress) X(ReportOutOfMemory)  \
                      X(ReportFileReadError) X(ReportResetFailed) X(ReportUnknownResource) X(ReportStatusNotAvailable) \
                          X(ReportTooManyOpenFiles) X(ReportUnexpectedResponse) X(ReportUnknownChannelName)            \
                              X(ReportUnknownSelectorName) X(ReportUnknownPhysicalSelector) X(ReportFileWriteError)    \
                                  X(ReportErrorQueryNotSupported) X(ReportIdQueryNotSupported)                         \
                                      X(ReportResetNotSupported) X(ReportFirmwareRevisionQueryNotSupported)            \
                                          X(ReportSelfTestNotSupported)

// Each detail-only override records its stringized method name and one argument, the detail. That
// happens through the macro below, and the call returns whatever Record returns. Other overrides
// are declared one by one because they carry more texts, numbers or flags.
class CRecordingReporter : public IErrorReporter {
 public:
  // One entry per recorded call. For a macro-generated method, `method` is the exact spelling of
  // its name, produced by #Method, e.g. "ReportIoError", and `args` holds just the detail.
  struct Report {
    std::string method;
    std::vector<std::wstring> args;  // text arguments in order, numbers and flags as text
  };
  // Tests read this after running the code under test, to check which report was made and with
  // which texts.
  std::vector<Report> reports;
  // Starts as E_FAIL, so the code under test sees a failing HRESULT from every report unless the
  // test assigns another value before the call.
  HRESULT result = E_FAIL;

// Helper for the list macro below. X(ReportIoError) expands to an override ReportIoError(detail)
// that calls Record("ReportIoError", {detail}). The #undef right after the use keeps the helper
// name out of every file that includes this header.
#define VQ_FAKE_DETAIL_REPORT(Method) \
  HRESULT Method(std::wstring_view detail) override { return Record(#Method, {detail}); }
  // Expands one override per name in VQ_FAKE_DETAIL_REPORTS. A detail-only method that is left out
  // of that list needs its own declaration below.
  VQ_FAKE_DETAIL_REPORTS(VQ_FAKE_DETAIL_REPORT)
#undef VQ_FAKE_DETAIL_REPORT

  HRESULT ReportText(HRESULT hr, std::wstring_view text) override;
  HRESULT ReportMessage(LONG id, InsertList inserts) override;
  HRESULT ReportMessageDetail(LONG id, std::wstring_view detail, InsertList inserts) override;
  HRESULT ReportModelNotSupported(std::wstring_view feature, std::wstring_view detail) override;
  HRESULT ReportMethodNotSupported(std::wstring_view method, std::wstring_view detail) override;
  HRESULT ReportPropertyNotSupported(std::wstring_view property, std::wstring_view detail) override;
  HRESULT ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                 std::wstring_view detail) override;
  HRESULT ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value, const char* format,
                                 std::wstring_view detail) override;
  HRESULT ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter, double value,
                                   const char* format, std::wstring_view detail) override;
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, std::wstring_view value,
                             std::wstring_view detail) override;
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
  HRESULT ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) override;
  HRESULT ReportNullPointer(std::wstring_view method, std::wstring_view parameter, std::wstring_view detail) override;
  HRESULT ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                             std::wstring_view detail) override;
  HRESULT ReportEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter, std::wstring_view method,
                                      std::wstring_view detail) override;
  // Unlike the Report* methods, this one hands back formatted text through the `text` out pointer
  // as well as an HRESULT.
  HRESULT FormatMessageFromTable(LONG id, InsertList inserts, std::wstring* text) override;
  HRESULT RaiseError(LONG id, std::wstring_view text) override;

 private:
  // Shared sink for the overrides. `method` is taken by value so it can be moved into the Report.
  // `args` arrive as views, which may point into the caller's temporary buffers, so they have to
  // become owned std::wstring values before the call returns.
  HRESULT Record(std::string method, std::initializer_list<std::wstring_view> args);
};
