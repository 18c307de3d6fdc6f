// CErrorReporter: the generic half of the driver's error reporter: message
// formatting, detail lines, plain-text reports and the "Current" forms that
// name the method in progress. The per-message operations and the mapping of
// ids to HRESULTs belong to the model's reporter (CQuobelErrorReporter).
#pragma once

#include <string>

#include "contracts/call_context.h"
#include "contracts/i_error_reporter.h"
#include "platform/guid.h"

class CErrorReporter : public IErrorReporter {
 public:
  CErrorReporter(const CLSID& coclass, ICallContextProvider* call_context);
  virtual ~CErrorReporter() = default;

  HRESULT ReportText(HRESULT hr, std::wstring_view text) override;
  HRESULT ReportMessage(LONG id, InsertList inserts) override;
  HRESULT ReportMessageDetail(LONG id, std::wstring_view detail, InsertList inserts) override;
  HRESULT ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                 std::wstring_view detail) override;
  HRESULT ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value,
                                 const char* format, std::wstring_view detail) override;
  HRESULT ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter, double value,
                                   const char* format, std::wstring_view detail) override;
  HRESULT ReportCurrentMethodNotSupported(std::wstring_view detail) override;
  HRESULT ReportCurrentPropertyNotSupported(std::wstring_view detail) override;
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
  HRESULT FormatMessageFromTable(LONG id, InsertList inserts, std::wstring* text) override;

 protected:
  // The error source: the ProgID of the driver's class.
  virtual std::wstring ErrorSource() const = 0;
  // Sets the thread's error information; a zero help context sets no help.
  HRESULT SetThreadErrorInfo(const IID& iid, std::wstring_view description, DWORD help_context,
                             std::wstring_view help_file) const;
  // The call in progress, or null outside a COM call: a report made then names
  // no method and no interface, and still returns its HRESULT.
  const CMethodDescriptor* CurrentCall() const { return call_context_->FindCallContext(); }
  std::wstring CurrentMethodName() const;
  const CLSID& Coclass() const { return coclass_; }

 private:
  HRESULT ReportFormattingFailure(LONG id);
  CLSID coclass_;
  ICallContextProvider* call_context_;
};

// Prints one number for a message insert the way a printf format would, in
// the C locale whatever the process locale: "%d", "%g" and "%.<n>g" forms.
std::wstring FormatInsertNumber(const char* format, double value);
