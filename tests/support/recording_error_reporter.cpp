#include "recording_error_reporter.h"

#include <charconv>

#include "resources/message_table.h"
#include "platform/text_encoding.h"

namespace {

std::wstring Text(std::wstring_view text) { return std::wstring(text); }
std::wstring Text(const char* text) { return text ? NarrowToWide(text) : std::wstring(); }
std::wstring Text(bool value) { return value ? L"True" : L"False"; }

template <class Number>
std::wstring NumberText(Number value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return NarrowToWide(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

std::vector<std::wstring> Inserts(std::vector<std::wstring> head, InsertList inserts) {
  for (std::wstring_view insert : inserts) head.emplace_back(insert);
  return head;
}

}  // namespace

void PrintTo(const ReportRecord& record, std::ostream* os) {
  *os << record.operation << "(id " << record.id;
  for (const std::wstring& arg : record.args) *os << ", \"" << WideToNarrow(arg) << "\"";
  *os << ")";
}

std::vector<std::string> CRecordingErrorReporter::Operations() const {
  std::vector<std::string> operations;
  for (const ReportRecord& record : reports_) operations.push_back(record.operation);
  return operations;
}

std::wstring CRecordingErrorReporter::LastDetail() const {
  if (reports_.empty() || reports_.back().args.empty()) return L"";
  return reports_.back().args.back();
}

HRESULT CRecordingErrorReporter::ResultOf(LONG id) {
  const MessageEntry* message = FindMessage(id);
  return message ? message->hr : E_FAIL;
}

HRESULT CRecordingErrorReporter::Record(const char* operation, MessageId id, std::vector<std::wstring> args) {
  const LONG number = static_cast<LONG>(id);
  reports_.push_back({operation, number, std::move(args)});
  return ResultOf(number);
}

HRESULT CRecordingErrorReporter::ReportText(HRESULT hr, std::wstring_view text) {
  reports_.push_back({"ReportText", 0, {NumberText(hr), Text(text)}});
  return hr;
}

HRESULT CRecordingErrorReporter::ReportMessage(MessageId id, InsertList inserts) {
  return Record("ReportMessage", id, Inserts({}, inserts));
}

HRESULT CRecordingErrorReporter::ReportMessageDetail(MessageId id, std::wstring_view detail, InsertList inserts) {
  return Record("ReportMessageDetail", id, Inserts({Text(detail)}, inserts));
}

HRESULT CRecordingErrorReporter::ReportCurrentMethodNotSupported(std::wstring_view detail) {
  return Record("ReportCurrentMethodNotSupported", MessageId::MethodNotSupported, {Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentPropertyNotSupported(std::wstring_view detail) {
  return Record("ReportCurrentPropertyNotSupported", MessageId::PropertyNotSupported, {Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter,
                                                        bool value, std::wstring_view detail) {
  return Record("ReportInvalidBoolValue", MessageId::InvalidValue,
                {Text(method), Text(parameter), Text(value), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter,
                                                        LONG value, const char* format, std::wstring_view detail) {
  return Record("ReportInvalidLongValue", MessageId::InvalidValue,
                {Text(method), Text(parameter), NumberText(value), Text(format), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter,
                                                          double value, const char* format, std::wstring_view detail) {
  return Record("ReportInvalidDoubleValue", MessageId::InvalidValue,
                {Text(method), Text(parameter), NumberText(value), Text(format), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value,
                                                               std::wstring_view detail) {
  return Record("ReportCurrentInvalidBoolValue", MessageId::InvalidValue, {Text(parameter), Text(value), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value,
                                                               const char* format, std::wstring_view detail) {
  return Record("ReportCurrentInvalidLongValue", MessageId::InvalidValue,
                {Text(parameter), NumberText(value), Text(format), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value,
                                                                 const char* format, std::wstring_view detail) {
  return Record("ReportCurrentInvalidDoubleValue", MessageId::InvalidValue,
                {Text(parameter), NumberText(value), Text(format), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                                           std::wstring_view detail) {
  return Record("ReportCurrentInvalidValue", MessageId::InvalidValue, {Text(parameter), Text(value), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) {
  return Record("ReportCurrentNullPointer", MessageId::NullPointer, {Text(parameter), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentEnumValueNotSupported(std::wstring_view value,
                                                                    std::wstring_view parameter,
                                                                    std::wstring_view detail) {
  return Record("ReportCurrentEnumValueNotSupported", MessageId::EnumValueNotSupported,
                {Text(value), Text(parameter), Text(detail)});
}

HRESULT CRecordingErrorReporter::FormatMessageFromTable(MessageId id, InsertList inserts, std::wstring* text) {
  if (text) text->clear();
  Record("FormatMessageFromTable", id, Inserts({}, inserts));
  return S_OK;
}

HRESULT CRecordingErrorReporter::RaiseError(MessageId id, std::wstring_view text) {
  return Record("RaiseError", id, {Text(text)});
}

// Every argument as text, in declaration order.
#define VQ_RECORDED_ARG(name) Text(name),
#define VQ_DEFINE_RECORDED_REPORT(where, name, id, hresult, status, text, status_text, params, inserts)               \
  VQ_IF_INTERFACE_OPERATION(where,                                                                                   \
                            HRESULT CRecordingErrorReporter::Report##name(VQ_REPORT_PARAMS params                    \
                                                                              std::wstring_view detail) {            \
                              return Record("Report" #name, MessageId::name,                                         \
                                            {VQ_FOR_EACH_IN(VQ_RECORDED_ARG, params) Text(detail)});        \
                            })
VQ_MESSAGE_CATALOGUE(VQ_DEFINE_RECORDED_REPORT, VQ_NO_GENERIC)
#undef VQ_DEFINE_RECORDED_REPORT
#undef VQ_RECORDED_ARG
