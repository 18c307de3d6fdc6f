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
#include <string>
#include <string_view>

#include "contracts/message_catalogue.h"
#include "platform/bstr.h"
#include "platform/com_types.h"

using InsertList = std::initializer_list<std::wstring_view>;

// The generic operations, declared where the catalogue's G(group) marks stand.
#define VQ_GENERIC_REPORTS_CurrentMethodNotSupported \
  virtual HRESULT ReportCurrentMethodNotSupported(std::wstring_view detail) = 0;
#define VQ_GENERIC_REPORTS_CurrentPropertyNotSupported \
  virtual HRESULT ReportCurrentPropertyNotSupported(std::wstring_view detail) = 0;
#define VQ_GENERIC_REPORTS_InvalidTypedValues                                                                       \
  virtual HRESULT ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,       \
                                         std::wstring_view detail) = 0;                                           \
  /* `format` is a printf format for the one value ("%d", "%.15g"). */                                             \
  virtual HRESULT ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value,       \
                                         const char* format, std::wstring_view detail) = 0;                       \
  virtual HRESULT ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter, double value,   \
                                           const char* format, std::wstring_view detail) = 0;
#define VQ_GENERIC_REPORTS_CurrentInvalidValues                                                                     \
  virtual HRESULT ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value, std::wstring_view detail) \
      = 0;                                                                                                          \
  virtual HRESULT ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value, const char* format,      \
                                                std::wstring_view detail) = 0;                                    \
  virtual HRESULT ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value, const char* format,  \
                                                  std::wstring_view detail) = 0;                                  \
  virtual HRESULT ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,                 \
                                            std::wstring_view detail) = 0;
#define VQ_GENERIC_REPORTS_CurrentNullPointer \
  virtual HRESULT ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) = 0;
#define VQ_GENERIC_REPORTS_CurrentEnumValueNotSupported                                                    \
  virtual HRESULT ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter, \
                                                     std::wstring_view detail) = 0;

struct IErrorReporter {
  virtual HRESULT ReportText(HRESULT hr, std::wstring_view text) = 0;
  virtual HRESULT ReportMessage(MessageId id, InsertList inserts) = 0;
  virtual HRESULT ReportMessageDetail(MessageId id, std::wstring_view detail, InsertList inserts) = 0;
  // One operation per message of the catalogue: Report<name>(params..., detail).
#define VQ_DECLARE_REPORT(where, name, id, hresult, status, text, status_text, params, inserts) \
  VQ_IF_INTERFACE_OPERATION(where,                                                               \
                            virtual HRESULT Report##name(VQ_REPORT_PARAMS params std::wstring_view detail) = 0;)
#define VQ_DECLARE_GENERIC_REPORTS(group) VQ_GENERIC_REPORTS_##group
  VQ_MESSAGE_CATALOGUE(VQ_DECLARE_REPORT, VQ_DECLARE_GENERIC_REPORTS)
#undef VQ_DECLARE_REPORT
#undef VQ_DECLARE_GENERIC_REPORTS
  // Formats table entry `id` with its inserts, trimmed of white space at both ends.
  virtual HRESULT FormatMessageFromTable(MessageId id, InsertList inserts, std::wstring* text) = 0;
  // Maps `id` to its HRESULT and help, and sets the thread's error information.
  virtual HRESULT RaiseError(MessageId id, std::wstring_view text) = 0;

 protected:
  ~IErrorReporter() = default;
};
