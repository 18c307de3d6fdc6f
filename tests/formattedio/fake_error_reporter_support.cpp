/*
 * Records every IErrorReporter call made by the formatted I/O code as a Report holding the method
 * name, its text arguments and an HRESULT, and returns that HRESULT so the code under test sees a
 * failure as it would from a real reporter. Each out-of-line override forwards to the private
 * Record with a fixed list of its string parameters, dropping numeric, bool and format arguments
 * and the message id. The invalid-value family returns kInvalidValueReport and the rest return
 * kOtherReport. Tests read reports directly or through Methods and LastDetail.
 */
#include "tests/formattedio/fake_error_reporter_support.h"

namespace formattedio_test {

// Copies each string_view into a std::wstring, because the views may refer to caller storage that
// does not outlive the call. The HRESULT passed in is stored and returned unchanged, so each
// caller chooses the code.
HRESULT CRecordingErrorReporter::Record(const char* method, std::initializer_list<std::wstring_view> args,
                                        HRESULT hr) {
  Report report{method, {}, hr};
  for (std::wstring_view a : args) report.args.emplace_back(a);
  reports.push_back(std::move(report));
  return hr;
}

// Names come back in recording order, so a test can compare the whole call sequence with one
// vector, e.g. {"ReportNullPointer", "RaiseError"}.
std::vector<std::string> CRecordingErrorReporter::Methods() const {
  std::vector<std::string> methods;
  for (const Report& r : reports) methods.push_back(r.method);
  return methods;
}

// Every Record list puts the detail last, so this returns the last entry of the last report. An
// empty result means either no report yet, or a ReportMessage whose insert list was empty.
std::wstring CRecordingErrorReporter::LastDetail() const {
  if (reports.empty() || reports.back().args.empty()) return L"";
  return reports.back().args.back();
}

// Records the caller's inserts as the arguments and drops the id, so LastDetail yields the last
// insert here.
HRESULT CRecordingErrorReporter::ReportMessage(LONG, InsertList inserts) {
  return Record("ReportMessage", inserts, kOtherReport);
}
// Only the detail is kept; the id and the inserts are dropped.
HRESULT CRecordingErrorReporter::ReportMessageDetail(LONG, std::wstring_view detail, InsertList) {
  return Record("ReportMessageDetail", {detail}, kOtherReport);
}
HRESULT CRecordingErrorReporter::ReportModelNotSupported(std::wstring_view feature, std::wstring_view detail) {
  return Record("ReportModelNotSupported", {feature, detail}, kOtherReport);
}
HRESULT CRecordingErrorReporter::ReportMethodNotSupported(std::wstring_view method, std::wstring_view detail) {
  return Record("ReportMethodNotSupported", {method, detail}, kOtherReport);
}
HRESULT CRecordingErrorReporter::ReportPropertyNotSupported(std::wstring_view property, std::wstring_view detail) {
  return Record("ReportPropertyNotSupported", {property, detail}, kOtherReport);
}
// The bool value is not recorded, only the method, the parameter and the detail.
HRESULT CRecordingErrorReporter::ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool,
                                                        std::wstring_view detail) {
  return Record("ReportInvalidBoolValue", {method, parameter, detail}, kInvalidValueReport);
}
HRESULT CRecordingErrorReporter::ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG,
                                                        const char*, std::wstring_view detail) {
  return Record("ReportInvalidLongValue", {method, parameter, detail}, kInvalidValueReport);
}
HRESULT CRecordingErrorReporter::ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter,
                                                          double, const char*, std::wstring_view detail) {
  return Record("ReportInvalidDoubleValue", {method, parameter, detail}, kInvalidValueReport);
}
HRESULT CRecordingErrorReporter::ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool,
                                                               std::wstring_view detail) {
  return Record("ReportCurrentInvalidBoolValue", {parameter, detail}, kInvalidValueReport);
}
HRESULT CRecordingErrorReporter::ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG, const char*,
                                                               std::wstring_view detail) {
  return Record("ReportCurrentInvalidLongValue", {parameter, detail}, kInvalidValueReport);
}
HRESULT CRecordingErrorReporter::ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double, const char*,
                                                                 std::wstring_view detail) {
  return Record("ReportCurrentInvalidDoubleValue", {parameter, detail}, kInvalidValueReport);
}
HRESULT CRecordingErrorReporter::ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                                           std::wstring_view detail) {
  return Record("ReportCurrentInvalidValue", {parameter, value, detail}, kInvalidValueReport);
}
HRESULT CRecordingErrorReporter::ReportUnknownOptionName(std::wstring_view name, std::wstring_view detail) {
  return Record("ReportUnknownOptionName", {name, detail}, kOtherReport);
}
HRESULT CRecordingErrorReporter::ReportUnknownOptionValue(std::wstring_view value, std::wstring_view detail) {
  return Record("ReportUnknownOptionValue", {value, detail}, kOtherReport);
}
HRESULT CRecordingErrorReporter::ReportInvalidSelectorLevels(std::wstring_view rep_cap, std::wstring_view detail) {
  return Record("ReportInvalidSelectorLevels", {rep_cap, detail}, kOtherReport);
}
HRESULT CRecordingErrorReporter::ReportInvalidRepCapRange(std::wstring_view range, std::wstring_view rep_cap,
                                                          std::wstring_view detail) {
  return Record("ReportInvalidRepCapRange", {range, rep_cap, detail}, kOtherReport);
}
HRESULT CRecordingErrorReporter::ReportCurrentEnumValueNotSupported(std::wstring_view value,
                                                                    std::wstring_view parameter,
                                                                    std::wstring_view detail) {
  return Record("ReportCurrentEnumValueNotSupported", {value, parameter, detail}, kOtherReport);
}
HRESULT CRecordingErrorReporter::ReportEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                                             std::wstring_view method, std::wstring_view detail) {
  return Record("ReportEnumValueNotSupported", {value, parameter, method, detail}, kOtherReport);
}
// Gives back empty text and succeeds without recording anything, so only a following RaiseError,
// if any, shows up in reports.
HRESULT CRecordingErrorReporter::FormatMessageFromTable(LONG, InsertList, std::wstring* text) {
  if (text) text->clear();
  return S_OK;
}
// Only the text is kept; the id is dropped.
HRESULT CRecordingErrorReporter::RaiseError(LONG, std::wstring_view text) {
  return Record("RaiseError", {text}, kOtherReport);
}

}  // namespace formattedio_test
