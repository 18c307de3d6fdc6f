/*
 * Implements the recording error reporter: each report appends a ReportRecord holding the
 * operation's name, a message id and every argument as wide text, then returns ResultOf for that
 * id. ReportText is the exception, recording id 0 and returning the HRESULT it was given, and
 * FormatMessageFromTable always returns S_OK. Each specific operation records a fixed id, and the
 * detail-only operations are generated from the header's list.
 */
#include "recording_error_reporter.h"

#include <charconv>

#include "resources/message_table.h"
#include "platform/text_encoding.h"

namespace {

std::wstring Text(std::wstring_view text) { return std::wstring(text); }
// A null format string is recorded as an empty string rather than dereferenced.
std::wstring Text(const char* text) { return text ? NarrowToWide(text) : std::wstring(); }
// Booleans are recorded as "True" or "False", so expected args must use those words.
std::wstring Text(bool value) { return value ? L"True" : L"False"; }

template <class Number>
std::wstring NumberText(Number value) {
  char buffer[64];
  // std::to_chars gives the shortest text that reads back to the same value, so 2.5 gives "2.5"
  // and -3 gives "-3"; 64 chars fit any LONG or double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return NarrowToWide(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

// Keeps the fixed arguments first and appends each insert after them, so detail "d" with inserts
// "a", "b" gives {"d", "a", "b"}.
std::vector<std::wstring> Inserts(std::vector<std::wstring> head, InsertList inserts) {
  for (std::wstring_view insert : inserts) head.emplace_back(insert);
  return head;
}

}  // namespace

// GoogleTest uses this to print a record in failure messages, e.g. ReportMessage(id 3, "a");
// arguments are narrowed for the stream.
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
  // With no reports, or a last report without arguments, the result is empty.
  if (reports_.empty() || reports_.back().args.empty()) return L"";
  return reports_.back().args.back();
}

HRESULT CRecordingErrorReporter::ResultOf(LONG id) {
  const MessageEntry* message = FindMessage(id);
  return message ? message->hr : E_FAIL;
}

// Every report except ReportText passes through here, so its return is the message's table
// HRESULT, never one the caller supplied.
HRESULT CRecordingErrorReporter::Record(const char* operation, LONG id, std::vector<std::wstring> args) {
  reports_.push_back({operation, id, std::move(args)});
  return ResultOf(id);
}

HRESULT CRecordingErrorReporter::ReportText(HRESULT hr, std::wstring_view text) {
  // The HRESULT is recorded as signed decimal, e.g. E_FAIL as "-2147467259", and is returned
  // unchanged without a table lookup.
  reports_.push_back({"ReportText", 0, {NumberText(hr), Text(text)}});
  return hr;
}

HRESULT CRecordingErrorReporter::ReportMessage(LONG id, InsertList inserts) {
  return Record("ReportMessage", id, Inserts({}, inserts));
}

HRESULT CRecordingErrorReporter::ReportMessageDetail(LONG id, std::wstring_view detail, InsertList inserts) {
  // The detail becomes args[0], with the inserts after it.
  return Record("ReportMessageDetail", id, Inserts({Text(detail)}, inserts));
}

HRESULT CRecordingErrorReporter::ReportModelNotSupported(std::wstring_view feature, std::wstring_view detail) {
  // The id is fixed per operation and does not depend on the arguments.
  return Record("ReportModelNotSupported", 44, {Text(feature), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportMethodNotSupported(std::wstring_view method, std::wstring_view detail) {
  return Record("ReportMethodNotSupported", 9, {Text(method), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportPropertyNotSupported(std::wstring_view property, std::wstring_view detail) {
  return Record("ReportPropertyNotSupported", 10, {Text(property), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                                  std::wstring_view detail) {
  return Record("ReportInvalidBoolValue", 8, {Text(method), Text(parameter), Text(value), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value,
                                                  const char* format, std::wstring_view detail) {
  // The value is recorded through to_chars while the format text is recorded as given, so the
  // format never affects the recorded value.
  return Record("ReportInvalidLongValue", 8,
                {Text(method), Text(parameter), NumberText(value), Text(format), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter,
                                                    double value, const char* format, std::wstring_view detail) {
  return Record("ReportInvalidDoubleValue", 8,
                {Text(method), Text(parameter), NumberText(value), Text(format), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidValue(std::wstring_view method, std::wstring_view parameter,
                                              std::wstring_view value, std::wstring_view detail) {
  return Record("ReportInvalidValue", 8, {Text(method), Text(parameter), Text(value), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value,
                                                         std::wstring_view detail) {
  // The Current forms record the same id as the method forms, just without the method argument.
  return Record("ReportCurrentInvalidBoolValue", 8, {Text(parameter), Text(value), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value, const char* format,
                                                         std::wstring_view detail) {
  return Record("ReportCurrentInvalidLongValue", 8, {Text(parameter), NumberText(value), Text(format), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value,
                                                           const char* format, std::wstring_view detail) {
  return Record("ReportCurrentInvalidDoubleValue", 8,
                {Text(parameter), NumberText(value), Text(format), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                                     std::wstring_view detail) {
  return Record("ReportCurrentInvalidValue", 8, {Text(parameter), Text(value), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportUnknownOptionName(std::wstring_view name, std::wstring_view detail) {
  return Record("ReportUnknownOptionName", 18, {Text(name), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportUnknownOptionValue(std::wstring_view value, std::wstring_view detail) {
  return Record("ReportUnknownOptionValue", 19, {Text(value), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidSelectorLevels(std::wstring_view rep_cap, std::wstring_view detail) {
  return Record("ReportInvalidSelectorLevels", 32, {Text(rep_cap), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportInvalidRepCapRange(std::wstring_view range, std::wstring_view rep_cap,
                                                    std::wstring_view detail) {
  return Record("ReportInvalidRepCapRange", 33, {Text(range), Text(rep_cap), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) {
  return Record("ReportCurrentNullPointer", 22, {Text(parameter), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportNullPointer(std::wstring_view method, std::wstring_view parameter,
                                             std::wstring_view detail) {
  return Record("ReportNullPointer", 22, {Text(method), Text(parameter), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                                              std::wstring_view detail) {
  return Record("ReportCurrentEnumValueNotSupported", 11, {Text(value), Text(parameter), Text(detail)});
}

HRESULT CRecordingErrorReporter::ReportEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                                       std::wstring_view method, std::wstring_view detail) {
  return Record("ReportEnumValueNotSupported", 11, {Text(value), Text(parameter), Text(method), Text(detail)});
}

HRESULT CRecordingErrorReporter::FormatMessageFromTable(LONG id, InsertList inserts, std::wstring* text) {
  // A non-null output is emptied and no message text is built; a null output is accepted.
  if (text) text->clear();
  // The message's HRESULT from Record is discarded, so this returns S_OK even for an id missing
  // from the table.
  Record("FormatMessageFromTable", id, Inserts({}, inserts));
  return S_OK;
}

HRESULT CRecordingErrorReporter::RaiseError(LONG id, std::wstring_view text) {
  // The text is the only argument recorded, and the return is the id's table HRESULT.
  return Record("RaiseError", id, {Text(text)});
}

// Defines each detail-only report from the header's list: the stringized name becomes the
// operation, with the listed id and the detail as the sole argument, so ReportIoTimeout records id
// 43.
#define VQ_DEFINE_DETAIL_ONLY(name, id) \
  HRESULT CRecordingErrorReporter::name(std::wstring_view detail) { return Record(#name, id, {Text(detail)}); }
VQ_FAKE_DETAIL_ONLY_REPORTS(VQ_DEFINE_DETAIL_ONLY)
#undef VQ_DEFINE_DETAIL_ONLY
