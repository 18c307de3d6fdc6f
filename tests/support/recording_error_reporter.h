// CRecordingErrorReporter: an IErrorReporter for tests that records every call (the
// operation's name, the message id it raises and its arguments as text) and
// returns the message's HRESULT. It formats no text and sets no thread error
// information.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "contracts/i_error_reporter.h"

struct ReportRecord {
  std::string operation;           // "ReportUnexpectedResponse"
  LONG id = 0;                     // the message it raises; 0 for ReportText
  std::vector<std::wstring> args;  // every argument in declaration order, as text

  friend bool operator==(const ReportRecord&, const ReportRecord&) = default;
};

void PrintTo(const ReportRecord& record, std::ostream* os);

class CRecordingErrorReporter : public IErrorReporter {
 public:
  // The HRESULT of message `id` in the driver's message table (E_FAIL for an id it lacks).
  static HRESULT ResultOf(LONG id);

  const std::vector<ReportRecord>& Reports() const { return reports_; }
  void Clear() { reports_.clear(); }
  // The operations recorded, in order.
  std::vector<std::string> Operations() const;
  // The last argument of the last report (its detail for most operations).
  std::wstring LastDetail() const;

  HRESULT ReportText(HRESULT hr, std::wstring_view text) override;
  HRESULT ReportMessage(MessageId id, InsertList inserts) override;
  HRESULT ReportMessageDetail(MessageId id, std::wstring_view detail, InsertList inserts) override;
  HRESULT ReportCurrentMethodNotSupported(std::wstring_view detail) override;
  HRESULT ReportCurrentPropertyNotSupported(std::wstring_view detail) override;
  HRESULT ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                 std::wstring_view detail) override;
  HRESULT ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value, const char* format,
                                 std::wstring_view detail) override;
  HRESULT ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter, double value,
                                   const char* format, std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value, std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value, const char* format,
                                        std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value, const char* format,
                                          std::wstring_view detail) override;
  HRESULT ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                    std::wstring_view detail) override;
  HRESULT ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) override;
  HRESULT ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                             std::wstring_view detail) override;
  HRESULT FormatMessageFromTable(MessageId id, InsertList inserts, std::wstring* text) override;
  HRESULT RaiseError(MessageId id, std::wstring_view text) override;

  // Report<name>(params..., detail) of every message the interface names; each
  // records its message and its arguments.
#define VQ_DECLARE_RECORDED_REPORT(where, name, id, hresult, status, text, status_text, params, inserts) \
  VQ_IF_INTERFACE_OPERATION(where, HRESULT Report##name(VQ_REPORT_PARAMS params std::wstring_view detail) override;)
  VQ_MESSAGE_CATALOGUE(VQ_DECLARE_RECORDED_REPORT, VQ_NO_GENERIC)
#undef VQ_DECLARE_RECORDED_REPORT

 private:
  HRESULT Record(const char* operation, MessageId id, std::vector<std::wstring> args);

  std::vector<ReportRecord> reports_;
};
