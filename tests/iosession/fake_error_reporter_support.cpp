/*
 * Keeps a fake error reporter that performs no reporting: every call appends one entry to
 * `reports`, holding the method's name and its arguments as wide strings in parameter order, and
 * then returns the member `result`. A test can therefore inspect exactly what the session tried to
 * report, in call order. It can also set `result` to choose the HRESULT every report call hands
 * back. Numbers become decimal text and flags become "true" or "false", so checks compare plain
 * strings.
 */
#include "fake_error_reporter_support.h"

#include <utility>

namespace {

// std::to_wstring on a double uses fixed six-decimal formatting, so 0.5 records as "0.500000" and
// 1e-9 as "0.000000"; expected strings in tests must match that form.
std::wstring Number(double value) { return std::to_wstring(value); }
// Records flags as words rather than "1"/"0", so a bool argument reads the same in every report
// that carries one.
std::wstring Flag(bool value) { return value ? L"true" : L"false"; }

}  // namespace

// The views are copied into owned strings before returning, because callers pass temporaries such
// as to_wstring results that die at the end of the full expression. Each call adds exactly one
// entry and returns `result` unchanged.
HRESULT CRecordingReporter::Record(std::string method, std::initializer_list<std::wstring_view> args) {
  reports.push_back({std::move(method), std::vector<std::wstring>(args.begin(), args.end())});
  return result;
}

HRESULT CRecordingReporter::ReportText(HRESULT hr, std::wstring_view text) {
  // HRESULT is a signed 32-bit type, so a failure code records as a negative decimal, e.g.
  // 0x80004005 becomes "-2147467259", not hex.
  return Record("ReportText", {std::to_wstring(hr), text});
}
HRESULT CRecordingReporter::ReportMessage(LONG id, InsertList inserts) {
  // Record takes a fixed list, so the variable-length inserts are appended after the id by hand;
  // the entry reads id first, then each insert in order.
  reports.push_back({"ReportMessage", {std::to_wstring(id)}});
  reports.back().args.insert(reports.back().args.end(), inserts.begin(), inserts.end());
  return result;
}
HRESULT CRecordingReporter::ReportMessageDetail(LONG id, std::wstring_view detail, InsertList inserts) {
  // Here the detail text sits second, between the id and the inserts, so an index into args shifts
  // by one compared with ReportMessage.
  reports.push_back({"ReportMessageDetail", {std::to_wstring(id), std::wstring(detail)}});
  reports.back().args.insert(reports.back().args.end(), inserts.begin(), inserts.end());
  return result;
}
HRESULT CRecordingReporter::ReportModelNotSupported(std::wstring_view feature, std::wstring_view detail) {
  return Record("ReportModelNotSupported", {feature, detail});
}
HRESULT CRecordingReporter::ReportMethodNotSupported(std::wstring_view method, std::wstring_view detail) {
  return Record("ReportMethodNotSupported", {method, detail});
}
HRESULT CRecordingReporter::ReportPropertyNotSupported(std::wstring_view property, std::wstring_view detail) {
  return Record("ReportPropertyNotSupported", {property, detail});
}
HRESULT CRecordingReporter::ReportInvalidBoolValue(std::wstring_view method, std::wstring_view parameter, bool value,
                                                   std::wstring_view detail) {
  return Record("ReportInvalidBoolValue", {method, parameter, Flag(value), detail});
}
HRESULT CRecordingReporter::ReportInvalidLongValue(std::wstring_view method, std::wstring_view parameter, LONG value,
                                                   const char*, std::wstring_view detail) {
  // The unnamed const char* argument is dropped, so two calls differing only in it record
  // identical entries.
  return Record("ReportInvalidLongValue", {method, parameter, std::to_wstring(value), detail});
}
HRESULT CRecordingReporter::ReportInvalidDoubleValue(std::wstring_view method, std::wstring_view parameter,
                                                     double value, const char*, std::wstring_view detail) {
  // The value goes through Number, so its text carries six decimals as described above.
  return Record("ReportInvalidDoubleValue", {method, parameter, Number(value), detail});
}
HRESULT CRecordingReporter::ReportInvalidValue(std::wstring_view method, std::wstring_view parameter,
                                               std::wstring_view value, std::wstring_view detail) {
  return Record("ReportInvalidValue", {method, parameter, value, detail});
}
HRESULT CRecordingReporter::ReportCurrentInvalidBoolValue(std::wstring_view parameter, bool value,
                                                          std::wstring_view detail) {
  return Record("ReportCurrentInvalidBoolValue", {parameter, Flag(value), detail});
}
HRESULT CRecordingReporter::ReportCurrentInvalidLongValue(std::wstring_view parameter, LONG value, const char*,
                                                          std::wstring_view detail) {
  // As with ReportInvalidLongValue, the const char* argument is not kept; only parameter, value
  // and detail are recorded.
  return Record("ReportCurrentInvalidLongValue", {parameter, std::to_wstring(value), detail});
}
HRESULT CRecordingReporter::ReportCurrentInvalidDoubleValue(std::wstring_view parameter, double value, const char*,
                                                            std::wstring_view detail) {
  return Record("ReportCurrentInvalidDoubleValue", {parameter, Number(value), detail});
}
HRESULT CRecordingReporter::ReportCurrentInvalidValue(std::wstring_view parameter, std::wstring_view value,
                                                      std::wstring_view detail) {
  return Record("ReportCurrentInvalidValue", {parameter, value, detail});
}
HRESULT CRecordingReporter::ReportUnknownOptionName(std::wstring_view name, std::wstring_view detail) {
  return Record("ReportUnknownOptionName", {name, detail});
}
HRESULT CRecordingReporter::ReportUnknownOptionValue(std::wstring_view value, std::wstring_view detail) {
  return Record("ReportUnknownOptionValue", {value, detail});
}
HRESULT CRecordingReporter::ReportInvalidSelectorLevels(std::wstring_view rep_cap, std::wstring_view detail) {
  return Record("ReportInvalidSelectorLevels", {rep_cap, detail});
}
HRESULT CRecordingReporter::ReportInvalidRepCapRange(std::wstring_view range, std::wstring_view rep_cap,
                                                     std::wstring_view detail) {
  return Record("ReportInvalidRepCapRange", {range, rep_cap, detail});
}
HRESULT CRecordingReporter::ReportCurrentNullPointer(std::wstring_view parameter, std::wstring_view detail) {
  return Record("ReportCurrentNullPointer", {parameter, detail});
}
HRESULT CRecordingReporter::ReportNullPointer(std::wstring_view method, std::wstring_view parameter,
                                              std::wstring_view detail) {
  return Record("ReportNullPointer", {method, parameter, detail});
}
HRESULT CRecordingReporter::ReportCurrentEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                                               std::wstring_view detail) {
  return Record("ReportCurrentEnumValueNotSupported", {value, parameter, detail});
}
HRESULT CRecordingReporter::ReportEnumValueNotSupported(std::wstring_view value, std::wstring_view parameter,
                                                        std::wstring_view method, std::wstring_view detail) {
  return Record("ReportEnumValueNotSupported", {value, parameter, method, detail});
}
HRESULT CRecordingReporter::FormatMessageFromTable(LONG id, InsertList, std::wstring* text) {
  // The output is emptied rather than filled, so a caller that formats a message gets empty text.
  // Only the id is recorded; the inserts are ignored.
  if (text) text->clear();
  return Record("FormatMessageFromTable", {std::to_wstring(id)});
}
HRESULT CRecordingReporter::RaiseError(LONG id, std::wstring_view text) {
  // Raising an error is only recorded, with the id and the text, and returns `result`, so no error
  // information is set on the thread.
  return Record("RaiseError", {std::to_wstring(id), text});
}
