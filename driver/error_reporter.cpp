/*
 * Implements the generic reporting path. ReportMessage and ReportMessageDetail format a
 * message-table entry with its inserts, add any detail after a CRLF, and pass the text to
 * RaiseError with the id; ReportText sets the thread's error information directly. The Current
 * forms look up the call in progress through the ICallContextProvider given at construction and
 * pass its method name, empty outside a call, to the named forms. Numeric inserts are printed by
 * FormatInsertNumber, and a message id missing from the table becomes a fixed internal-error text
 * sent through ReportText.
 */
#include "driver/error_reporter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/message_table.h"
#include "platform/error_info.h"
#include "platform/text_encoding.h"

namespace {

// S_OK becomes DISP_E_EXCEPTION; every other value passes through unchanged.
constexpr HRESULT Finish(HRESULT hr) { return hr == 0 ? DISP_E_EXCEPTION : hr; }

}  // namespace

std::wstring FormatInsertNumber(const char* format, double value) {
  char buf[64];
  std::to_chars_result r{buf, std::errc()};
  if (std::strcmp(format, "%d") == 0) {
    // The double is truncated toward zero through long long, so 3.9 prints "3" and -3.9 prints
    // "-3".
    r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
  } else if (std::strcmp(format, "%g") == 0) {
    // Precision 6 matches printf's default for %g: 1234567.0 prints "1.23457e+06".
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  } else if (std::strncmp(format, "%.", 2) == 0 && format[std::strlen(format) - 1] == 'g') {
    // For "%.3g", atoi reads 3 from the text after "%.".
    const int precision = std::atoi(format + 2);
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  } else {
    const int n = std::snprintf(buf, sizeof buf, format, value);
    // n is the length snprintf would have written. Clamping it to 63 keeps the string within what
    // fits in buf when the output was cut, and a negative n gives an empty string.
    r.ptr = buf + (n < 0 ? 0 : std::min<int>(n, sizeof buf - 1));
  }
  return NarrowToWide(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

CErrorReporter::CErrorReporter(const CLSID& coclass, ICallContextProvider* call_context)
    : coclass_(coclass), call_context_(call_context) {}

HRESULT CErrorReporter::SetThreadErrorInfo(const IID& iid, std::wstring_view description, DWORD help_context,
                                           std::wstring_view help_file) const {
  ComPtr<ICreateErrorInfo> create;
  // If the error object cannot be created or queried, that HRESULT is returned and no error
  // information is set.
  RETURN_IF_FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf()));
  create->SetGUID(iid);
  const std::wstring source = ErrorSource();
  if (!source.empty()) create->SetSource(source.c_str());
  // The help file is set only together with a nonzero context.
  if (help_context != 0) {
    create->SetHelpContext(help_context);
    create->SetHelpFile(std::wstring(help_file).c_str());
  }
  create->SetDescription(std::wstring(description).c_str());
  ComPtr<IErrorInfo> info;
  RETURN_IF_FAILED(create.As(&info));
  return SetErrorInfo(0, info.Get());
}

HRESULT CErrorReporter::ReportText(HRESULT hr, std::wstring_view text) {
  // The text takes the narrow path, as every message of the driver does.
  const std::wstring narrowed = NarrowToWide(WideToNarrow(text));
  // The result of SetThreadErrorInfo is ignored; the caller gets hr through Finish either way.
  SetThreadErrorInfo(GUID_NULL, narrowed, 0, L"");
  return Finish(hr);
}

HRESULT CErrorReporter::ReportMessage(LONG id, InsertList inserts) { return ReportMessageDetail(id, L"", inserts); }

HRESULT CErrorReporter::ReportMessageDetail(LONG id, std::wstring_view detail, InsertList inserts) {
  std::wstring text;
  const HRESULT hr = FormatMessageFromTable(id, inserts, &text);
  // When formatting fails, ReportFormattingFailure has already set the internal-error text, so its
  // HRESULT is returned without calling RaiseError.
  if (FAILED(hr)) return hr;
  if (!detail.empty()) {
    // The detail goes on its own line; an empty detail adds nothing.
    text.append(L"\r\n");
    text.append(detail);
  }
  return RaiseError(id, text);
}

HRESULT CErrorReporter::FormatMessageFromTable(LONG id, InsertList inserts, std::wstring* text) {
  if (!FormatMessageText(id, inserts, text)) return ReportFormattingFailure(id);
  return S_OK;
}

HRESULT CErrorReporter::ReportFormattingFailure(LONG id) {
  std::wstring text = L"Internal Error: Unable to retrieve and format error message from message table.\nResource ID = ";
  // For example, id 42 gives the line "Resource ID = 42".
  text += std::to_wstring(id);
  text += L"\nLanguage ID = 0\nReason = 'The message id is not in the message table.'";
  return ReportText(DISP_E_EXCEPTION, text);
}

HRESULT CErrorReporter::ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                               std::wstring_view detail) {
  // A bool insert is the word "True" or "False".
  return ReportInvalidValue(method, parameter, value ? L"True" : L"False", detail);
}

HRESULT CErrorReporter::ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value,
                                               const char* format, std::wstring_view detail) {
  // The LONG is widened to double, which holds every 32-bit value exactly, so "%d" prints it
  // unchanged.
  return ReportInvalidValue(method, parameter, FormatInsertNumber(format, value), detail);
}

HRESULT CErrorReporter::ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter,
                                                 double value, const char* format, std::wstring_view detail) {
  return ReportInvalidValue(method, parameter, FormatInsertNumber(format, value), detail);
}

std::wstring CErrorReporter::CurrentMethodName() const {
  const CMethodDescriptor* call = CurrentCall();
  // Outside a COM call there is no descriptor, so the method name is empty.
  return call ? call->MethodName() : std::wstring();
}

HRESULT CErrorReporter::ReportCurrentMethodNotSupported(std::wstring_view detail) {
  // Each Current form below only fills in the method of the call in progress and forwards to the
  // named form.
  return ReportMethodNotSupported(CurrentMethodName(), detail);
}

HRESULT CErrorReporter::ReportCurrentPropertyNotSupported(std::wstring_view detail) {
  return ReportPropertyNotSupported(CurrentMethodName(), detail);
}

HRESULT CErrorReporter::ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value,
                                                      std::wstring_view detail) {
  return ReportInvalidBoolValue(CurrentMethodName(), parameter, value, detail);
}

HRESULT CErrorReporter::ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value, const char* format,
                                                      std::wstring_view detail) {
  return ReportInvalidLongValue(CurrentMethodName(), parameter, value, format, detail);
}

HRESULT CErrorReporter::ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value,
                                                        const char* format, std::wstring_view detail) {
  return ReportInvalidDoubleValue(CurrentMethodName(), parameter, value, format, detail);
}

HRESULT CErrorReporter::ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                                  std::wstring_view detail) {
  return ReportInvalidValue(CurrentMethodName(), parameter, value, detail);
}

HRESULT CErrorReporter::ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) {
  return ReportNullPointer(CurrentMethodName(), parameter, detail);
}

HRESULT CErrorReporter::ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                                           std::wstring_view detail) {
  // The argument order differs from the other forms: the value comes first, then the parameter,
  // with the method third.
  return ReportEnumValueNotSupported(value, parameter, CurrentMethodName(), detail);
}
