/*
 * Turns named driver failures into numbered messages of the message table. Each Report method
 * passes its fixed message number, the caller's detail and its inserts to ReportMessageDetail.
 * RaiseError takes a message number and text, looks up the message's HRESULT and help flag, sets
 * the thread's error information against the interface of the current call, and returns the
 * HRESULT. ErrorSource supplies the registered ProgID.
 */
#include "driver/quobel_error_reporter.h"

#include "resources/message_table.h"
#include "platform/com_runtime.h"
#include "platform/error_info.h"

using V = std::wstring_view;

// Messages 42 and 43 quote the description of the thread's error information
// (taking it clears it).
HRESULT CQuobelErrorReporter::ReportWithThreadError(LONG id, V detail) {
  // Stays empty when the thread has no error information or its description cannot be read, so the
  // message then gets an empty insert.
  std::wstring description;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo returns S_FALSE when there is no error information, hence the test for exactly
  // S_OK.
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info) {
    CBstr text;
    if (SUCCEEDED(info->GetDescription(&text))) description = text.Str();
  }
  return ReportMessageDetail(id, detail, {description});
}

HRESULT CQuobelErrorReporter::ReportIoError(V detail) { return ReportWithThreadError(42, detail); }
HRESULT CQuobelErrorReporter::ReportIoTimeout(V detail) { return ReportWithThreadError(43, detail); }
HRESULT CQuobelErrorReporter::ReportModelNotSupported(V feature, V detail) {
  return ReportMessageDetail(44, detail, {feature});
}
HRESULT CQuobelErrorReporter::ReportMethodNotSupported(V method, V detail) {
  return ReportMessageDetail(9, detail, {method});
}
HRESULT CQuobelErrorReporter::ReportPropertyNotSupported(V property, V detail) {
  return ReportMessageDetail(10, detail, {property});
}
// The inserts go in the order value, method, parameter, which differs from the order of the
// arguments.
HRESULT CQuobelErrorReporter::ReportInvalidValue(V method, V parameter, V value, V detail) {
  return ReportMessageDetail(8, detail, {value, method, parameter});
}
// Messages without inserts pass an empty list; only the detail varies.
HRESULT CQuobelErrorReporter::ReportAlreadyInitialized(V detail) { return ReportMessageDetail(30, detail, {}); }
HRESULT CQuobelErrorReporter::ReportUnknownOptionName(V name, V detail) {
  return ReportMessageDetail(18, detail, {name});
}
HRESULT CQuobelErrorReporter::ReportUnknownOptionValue(V value, V detail) {
  return ReportMessageDetail(19, detail, {value});
}
HRESULT CQuobelErrorReporter::ReportBadlyFormedSelector(V detail) { return ReportMessageDetail(35, detail, {}); }
HRESULT CQuobelErrorReporter::ReportSimulationStateLocked(V detail) { return ReportMessageDetail(31, detail, {}); }
HRESULT CQuobelErrorReporter::ReportCannotOpenFile(V detail) { return ReportMessageDetail(4, detail, {}); }
HRESULT CQuobelErrorReporter::ReportUnrecoverableFailure(V detail) { return ReportMessageDetail(2, detail, {}); }
HRESULT CQuobelErrorReporter::ReportChannelNameRequired(V detail) { return ReportMessageDetail(15, detail, {}); }
HRESULT CQuobelErrorReporter::ReportFileNotFound(V detail) { return ReportMessageDetail(24, detail, {}); }
HRESULT CQuobelErrorReporter::ReportIdQueryFailed(V detail) { return ReportMessageDetail(27, detail, {}); }
HRESULT CQuobelErrorReporter::ReportInstrumentError(V detail) { return ReportMessageDetail(3, detail, {}); }
HRESULT CQuobelErrorReporter::ReportInvalidFileFormat(V detail) { return ReportMessageDetail(25, detail, {}); }
HRESULT CQuobelErrorReporter::ReportInvalidSelectorLevels(V rep_cap, V detail) {
  return ReportMessageDetail(32, detail, {rep_cap});
}
HRESULT CQuobelErrorReporter::ReportInvalidPathName(V detail) { return ReportMessageDetail(7, detail, {}); }
HRESULT CQuobelErrorReporter::ReportInvalidRepCapRange(V range, V rep_cap, V detail) {
  // The inserts keep the argument order: range first, then rep_cap.
  return ReportMessageDetail(33, detail, {range, rep_cap});
}
HRESULT CQuobelErrorReporter::ReportMissingOptionName(V detail) { return ReportMessageDetail(16, detail, {}); }
HRESULT CQuobelErrorReporter::ReportMissingOptionValue(V detail) { return ReportMessageDetail(17, detail, {}); }
HRESULT CQuobelErrorReporter::ReportNotConnected(V detail) { return ReportMessageDetail(12, detail, {}); }
HRESULT CQuobelErrorReporter::ReportNullPointer(V method, V parameter, V detail) {
  return ReportMessageDetail(22, detail, {method, parameter});
}
HRESULT CQuobelErrorReporter::ReportOperationInProgress(V detail) { return ReportMessageDetail(21, detail, {}); }
HRESULT CQuobelErrorReporter::ReportOutOfMemory(V detail) { return ReportMessageDetail(20, detail, {}); }
HRESULT CQuobelErrorReporter::ReportFileReadError(V detail) { return ReportMessageDetail(5, detail, {}); }
HRESULT CQuobelErrorReporter::ReportResetFailed(V detail) { return ReportMessageDetail(28, detail, {}); }
HRESULT CQuobelErrorReporter::ReportUnknownResource(V detail) { return ReportMessageDetail(29, detail, {}); }
HRESULT CQuobelErrorReporter::ReportStatusNotAvailable(V detail) { return ReportMessageDetail(26, detail, {}); }
HRESULT CQuobelErrorReporter::ReportTooManyOpenFiles(V detail) { return ReportMessageDetail(14, detail, {}); }
HRESULT CQuobelErrorReporter::ReportUnexpectedResponse(V detail) { return ReportMessageDetail(23, detail, {}); }
HRESULT CQuobelErrorReporter::ReportUnknownChannelName(V detail) { return ReportMessageDetail(13, detail, {}); }
HRESULT CQuobelErrorReporter::ReportUnknownSelectorName(V detail) { return ReportMessageDetail(34, detail, {}); }
HRESULT CQuobelErrorReporter::ReportUnknownPhysicalSelector(V detail) { return ReportMessageDetail(36, detail, {}); }
HRESULT CQuobelErrorReporter::ReportEnumValueNotSupported(V value, V parameter, V method, V detail) {
  // The inserts keep the argument order value, parameter, method, unlike ReportInvalidValue's
  // value, method, parameter.
  return ReportMessageDetail(11, detail, {value, parameter, method});
}
HRESULT CQuobelErrorReporter::ReportFileWriteError(V detail) { return ReportMessageDetail(6, detail, {}); }
HRESULT CQuobelErrorReporter::ReportErrorQueryNotSupported(V detail) { return ReportMessageDetail(40, detail, {}); }
// Messages 37 to 41 cover the ID query, reset, self-test, error query and firmware revision query
// when they are not supported.
HRESULT CQuobelErrorReporter::ReportIdQueryNotSupported(V detail) { return ReportMessageDetail(37, detail, {}); }
HRESULT CQuobelErrorReporter::ReportResetNotSupported(V detail) { return ReportMessageDetail(38, detail, {}); }
HRESULT CQuobelErrorReporter::ReportFirmwareRevisionQueryNotSupported(V detail) {
  return ReportMessageDetail(41, detail, {});
}
HRESULT CQuobelErrorReporter::ReportSelfTestNotSupported(V detail) { return ReportMessageDetail(39, detail, {}); }
HRESULT CQuobelErrorReporter::ReportErrorInvalidValue(V detail) { return ReportMessageDetail(45, detail, {}); }

// The ProgID registered for the class; none while it is not registered.
std::wstring CQuobelErrorReporter::ErrorSource() const {
  // ProgIDFromCLSID allocates the string with the COM task allocator, so it is copied and then
  // freed with CoTaskMemFree.
  LPOLESTR prog_id = nullptr;
  // Any failure, such as the class not being registered, gives an empty source.
  if (FAILED(ProgIDFromCLSID(Coclass(), &prog_id))) return {};
  std::wstring source(prog_id);
  CoTaskMemFree(prog_id);
  return source;
}

HRESULT CQuobelErrorReporter::RaiseError(LONG id, V text) {
  const MessageEntry* entry = FindMessage(id);
  // An id missing from the table still raises an error, reported as E_UNEXPECTED.
  const HRESULT hr = entry ? entry->hr : E_UNEXPECTED;
  // Only messages marked as having help carry the help context; the others use 0 with the same
  // help file.
  const DWORD context = MessageHasHelp(id) ? kHelpContext : 0;
  const CMethodDescriptor* call = CurrentCall();
  // With no call in progress, the error is set against GUID_NULL.
  SetThreadErrorInfo(call ? call->InterfaceId() : GUID_NULL, text, context, kHelpFile);
  // A table entry with HRESULT 0 would read as success, so DISP_E_EXCEPTION is returned in its
  // place.
  return hr == 0 ? DISP_E_EXCEPTION : hr;
}
