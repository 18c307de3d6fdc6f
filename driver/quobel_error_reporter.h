// CQuobelErrorReporter: the model's error reporter: one operation per message
// of the table, the id -> HRESULT mapping and the help rule.
#pragma once

#include "driver/error_reporter.h"

class CQuobelErrorReporter final : public CErrorReporter {
 public:
  using CErrorReporter::CErrorReporter;

  HRESULT ReportIoError(std::wstring_view detail) override;
  HRESULT ReportIoTimeout(std::wstring_view detail) override;
  HRESULT ReportModelNotSupported(std::wstring_view feature, std::wstring_view detail) override;
  HRESULT ReportMethodNotSupported(std::wstring_view method, std::wstring_view detail) override;
  HRESULT ReportPropertyNotSupported(std::wstring_view property, std::wstring_view detail) override;
  HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, std::wstring_view value,
                             std::wstring_view detail) override;
  HRESULT ReportAlreadyInitialized(std::wstring_view detail) override;
  HRESULT ReportUnknownOptionName(std::wstring_view name, std::wstring_view detail) override;
  HRESULT ReportUnknownOptionValue(std::wstring_view value, std::wstring_view detail) override;
  HRESULT ReportBadlyFormedSelector(std::wstring_view detail) override;
  HRESULT ReportSimulationStateLocked(std::wstring_view detail) override;
  HRESULT ReportCannotOpenFile(std::wstring_view detail) override;
  HRESULT ReportUnrecoverableFailure(std::wstring_view detail) override;
  HRESULT ReportChannelNameRequired(std::wstring_view detail) override;
  HRESULT ReportFileNotFound(std::wstring_view detail) override;
  HRESULT ReportIdQueryFailed(std::wstring_view detail) override;
  HRESULT ReportInstrumentError(std::wstring_view detail) override;
  HRESULT ReportInvalidFileFormat(std::wstring_view detail) override;
  HRESULT ReportInvalidSelectorLevels(std::wstring_view rep_cap, std::wstring_view detail) override;
  HRESULT ReportInvalidPathName(std::wstring_view detail) override;
  HRESULT ReportInvalidRepCapRange(std::wstring_view range, std::wstring_view rep_cap,
                                   std::wstring_view detail) override;
  HRESULT ReportMissingOptionName(std::wstring_view detail) override;
  HRESULT ReportMissingOptionValue(std::wstring_view detail) override;
  HRESULT ReportNotConnected(std::wstring_view detail) override;
  HRESULT ReportNullPointer(std::wstring_view method, std::wstring_view parameter, std::wstring_view detail) override;
  HRESULT ReportOperationInProgress(std::wstring_view detail) override;
  HRESULT ReportOutOfMemory(std::wstring_view detail) override;
  HRESULT ReportFileReadError(std::wstring_view detail) override;
  HRESULT ReportResetFailed(std::wstring_view detail) override;
  HRESULT ReportUnknownResource(std::wstring_view detail) override;
  HRESULT ReportStatusNotAvailable(std::wstring_view detail) override;
  HRESULT ReportTooManyOpenFiles(std::wstring_view detail) override;
  HRESULT ReportUnexpectedResponse(std::wstring_view detail) override;
  HRESULT ReportUnknownChannelName(std::wstring_view detail) override;
  HRESULT ReportUnknownSelectorName(std::wstring_view detail) override;
  HRESULT ReportUnknownPhysicalSelector(std::wstring_view detail) override;
  HRESULT ReportEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                      std::wstring_view method, std::wstring_view detail) override;
  HRESULT ReportFileWriteError(std::wstring_view detail) override;
  HRESULT ReportErrorQueryNotSupported(std::wstring_view detail) override;
  HRESULT ReportIdQueryNotSupported(std::wstring_view detail) override;
  HRESULT ReportResetNotSupported(std::wstring_view detail) override;
  HRESULT ReportFirmwareRevisionQueryNotSupported(std::wstring_view detail) override;
  HRESULT ReportSelfTestNotSupported(std::wstring_view detail) override;
  HRESULT RaiseError(LONG id, std::wstring_view text) override;
  // Message 45.
  HRESULT ReportErrorInvalidValue(std::wstring_view detail);

 protected:
  std::wstring ErrorSource() const override;

 private:
  HRESULT ReportWithThreadError(LONG id, std::wstring_view detail);
};
