#include "driver/quobel_error_reporter.h"

#include "resources/message_table.h"
#include "platform/com_runtime.h"
#include "platform/error_info.h"

// The I/O messages quote the description of the thread's error information
// (taking it clears it).
std::wstring CQuobelErrorReporter::ThreadErrorDescription() {
  std::wstring description;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info) {
    CBstr text;
    if (SUCCEEDED(info->GetDescription(&text))) description = text.Str();
  }
  return description;
}

#define VQ_DEFINE_REPORT(where, name, id, hresult, status, text, status_text, params, inserts)          \
  VQ_IF_ANY_OPERATION(                                                                                 \
      where, HRESULT CQuobelErrorReporter::Report##name(VQ_REPORT_PARAMS params std::wstring_view detail) { \
        return ReportMessageDetail(MessageId::name, detail, {VQ_UNPAREN inserts});                  \
      })
VQ_MESSAGE_CATALOGUE(VQ_DEFINE_REPORT, VQ_NO_GENERIC)
#undef VQ_DEFINE_REPORT

// The ProgID registered for the class; none while it is not registered.
std::wstring CQuobelErrorReporter::ErrorSource() const {
  LPOLESTR prog_id = nullptr;
  if (FAILED(ProgIDFromCLSID(Coclass(), &prog_id))) return {};
  std::wstring source(prog_id);
  CoTaskMemFree(prog_id);
  return source;
}

HRESULT CQuobelErrorReporter::RaiseError(MessageId id, std::wstring_view text) {
  const MessageEntry* entry = FindMessage(id);
  const HRESULT hr = entry ? entry->hr : E_UNEXPECTED;
  const DWORD context = MessageHasHelp(static_cast<LONG>(id)) ? kHelpContext : 0;
  const CMethodDescriptor* call = CurrentCall();
  SetThreadErrorInfo(call ? call->InterfaceId() : GUID_NULL, text, context, kHelpFile);
  return hr == 0 ? DISP_E_EXCEPTION : hr;
}
