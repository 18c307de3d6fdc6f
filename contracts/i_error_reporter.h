// IErrorReporter: the one object through which failures are raised by message
// number. It formats the message text with its inserts, maps the number to an
// HRESULT, sets the calling thread's COM error information (with the interface
// of the call in progress) and returns the HRESULT for the caller to pass back.
//
// Inserts are a counted list of wide strings (%1, %2, %3 in list order); a
// non-empty detail is appended to the message on a line of its own.
// Shared by the driver, the instrument buffer and the session; not counted.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/bstr.h"
#include "platform/com_types.h"

using InsertList = std::initializer_list<std::wstring_view>;

struct IErrorReporter {
  virtual HRESULT ReportText(HRESULT hr, std::wstring_view text) = 0;
  virtual HRESULT ReportMessage(LONG id, InsertList inserts) = 0;
  virtual HRESULT ReportMessageDetail(LONG id, std::wstring_view detail, InsertList inserts) = 0;
  virtual HRESULT ReportIoError(std::wstring_view detail) = 0;
  virtual HRESULT ReportIoTimeout(std::wstring_view detail) = 0;
  virtual HRESULT ReportModelNotSupported(std::wstring_view feature, std::wstring_view detail) = 0;
  virtual HRESULT ReportMethodNotSupported(std::wstring_view method, std::wstring_view detail) = 0;
  virtual HRESULT ReportCurrentMethodNotSupported(std::wstring_view detail) = 0;
  virtual HRESULT ReportPropertyNotSupported(std::wstring_view property, std::wstring_view detail) = 0;
  virtual HRESULT ReportCurrentPropertyNotSupported(std::wstring_view detail) = 0;
  virtual HRESULT ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                         std::wstring_view detail) = 0;
  // `format` is a printf format for the one value ("%d", "%.15g").
  virtual HRESULT ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value,
                                         const char* format, std::wstring_view detail) = 0;
  virtual HRESULT ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter, double value,
                                           const char* format, std::wstring_view detail) = 0;
  virtual HRESULT ReportInvalidValue(std::wstring_view method, std::wstring_view parameter, std::wstring_view value,
                                     std::wstring_view detail) = 0;
  virtual HRESULT ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value, std::wstring_view detail) = 0;
  virtual HRESULT ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value, const char* format,
                                                std::wstring_view detail) = 0;
  virtual HRESULT ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value, const char* format,
                                                  std::wstring_view detail) = 0;
  virtual HRESULT ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                            std::wstring_view detail) = 0;
  virtual HRESULT ReportAlreadyInitialized(std::wstring_view detail) = 0;
  virtual HRESULT ReportUnknownOptionName(std::wstring_view name, std::wstring_view detail) = 0;
  virtual HRESULT ReportUnknownOptionValue(std::wstring_view value, std::wstring_view detail) = 0;
  virtual HRESULT ReportBadlyFormedSelector(std::wstring_view detail) = 0;
  virtual HRESULT ReportSimulationStateLocked(std::wstring_view detail) = 0;
  virtual HRESULT ReportCannotOpenFile(std::wstring_view detail) = 0;
  virtual HRESULT ReportUnrecoverableFailure(std::wstring_view detail) = 0;
  virtual HRESULT ReportChannelNameRequired(std::wstring_view detail) = 0;
  virtual HRESULT ReportFileNotFound(std::wstring_view detail) = 0;
  virtual HRESULT ReportIdQueryFailed(std::wstring_view detail) = 0;
  virtual HRESULT ReportInstrumentError(std::wstring_view detail) = 0;
  virtual HRESULT ReportInvalidFileFormat(std::wstring_view detail) = 0;
  virtual HRESULT ReportInvalidSelectorLevels(std::wstring_view rep_cap, std::wstring_view detail) = 0;
  virtual HRESULT ReportInvalidPathName(std::wstring_view detail) = 0;
  virtual HRESULT ReportInvalidRepCapRange(std::wstring_view range, std::wstring_view rep_cap,
                                           std::wstring_view detail) = 0;
  virtual HRESULT ReportMissingOptionName(std::wstring_view detail) = 0;
  virtual HRESULT ReportMissingOptionValue(std::wstring_view detail) = 0;
  virtual HRESULT ReportNotConnected(std::wstring_view detail) = 0;
  virtual HRESULT ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) = 0;
  virtual HRESULT ReportNullPointer(std::wstring_view method, std::wstring_view parameter,
                                    std::wstring_view detail) = 0;
  virtual HRESULT ReportOperationInProgress(std::wstring_view detail) = 0;
  virtual HRESULT ReportOutOfMemory(std::wstring_view detail) = 0;
  virtual HRESULT ReportFileReadError(std::wstring_view detail) = 0;
  virtual HRESULT ReportResetFailed(std::wstring_view detail) = 0;
  virtual HRESULT ReportUnknownResource(std::wstring_view detail) = 0;
  virtual HRESULT ReportStatusNotAvailable(std::wstring_view detail) = 0;
  virtual HRESULT ReportTooManyOpenFiles(std::wstring_view detail) = 0;
  virtual HRESULT ReportUnexpectedResponse(std::wstring_view detail) = 0;
  virtual HRESULT ReportUnknownChannelName(std::wstring_view detail) = 0;
  virtual HRESULT ReportUnknownSelectorName(std::wstring_view detail) = 0;
  virtual HRESULT ReportUnknownPhysicalSelector(std::wstring_view detail) = 0;
  virtual HRESULT ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                                     std::wstring_view detail) = 0;
  virtual HRESULT ReportEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                              std::wstring_view method, std::wstring_view detail) = 0;
  virtual HRESULT ReportFileWriteError(std::wstring_view detail) = 0;
  virtual HRESULT ReportErrorQueryNotSupported(std::wstring_view detail) = 0;
  virtual HRESULT ReportIdQueryNotSupported(std::wstring_view detail) = 0;
  virtual HRESULT ReportResetNotSupported(std::wstring_view detail) = 0;
  virtual HRESULT ReportFirmwareRevisionQueryNotSupported(std::wstring_view detail) = 0;
  virtual HRESULT ReportSelfTestNotSupported(std::wstring_view detail) = 0;
  // Formats table entry `id` with its inserts, trimmed of white space at both ends.
  virtual HRESULT FormatMessageFromTable(LONG id, InsertList inserts, std::wstring* text) = 0;
  // Maps `id` to its HRESULT and help, and sets the thread's error information.
  virtual HRESULT RaiseError(LONG id, std::wstring_view text) = 0;

 protected:
  ~IErrorReporter() = default;
};
