/*
 * Turns driver HRESULTs into IVI-C statuses through the process-wide table and records each
 * failure as the session's error, narrowed before it reaches the session library. The text comes
 * from the thread's COM error information when there is some, and that information is taken so it
 * cannot describe a later failure; otherwise the text is the status's own.
 */
#include "ivic/status_map.h"

#include "ivic/ivic_tables.h"
#include "ivicshared/ivi_session.h"
#include "platform/error_info.h"
#include "platform/text_encoding.h"

namespace {

// Takes the thread's COM error information; false when there is none. A
// description that cannot be read is empty.
bool TakeErrorDescription(std::wstring* description) {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo answers S_FALSE and gives no object when the thread has no error information.
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || !info) return false;
  CBstr text;
  if (SUCCEEDED(info->GetDescription(&text))) *description = text.Str();
  return true;
}

ViStatus StoreError(ViSession vi, ViStatus status, std::wstring_view text) {
  IviSession_SetError(vi, status, WideToNarrow(text).c_str());
  return status;
}

}  // namespace

ViStatus IviC_StatusFromOtherHResult(ViSession vi, HRESULT hr) {
  const auto& map = IviCTables().status_of_hresult;
  const auto found = map.find(hr);
  // For example, S_FALSE is not a failure, so if the map lacks it the result is 0, while an
  // unknown failing code gives kStatusUnmapped.
  const ViStatus status = found != map.end() ? found->second : FAILED(hr) ? kStatusUnmapped : 0;
  if (status == 0) return 0;
  std::wstring description;
  if (TakeErrorDescription(&description)) return StoreError(vi, status, description);
  return IviC_SetErrorFromStatus(vi, status);
}

ViStatus IviC_SetErrorFromErrorInfo(ViSession vi, ViStatus status) {
  std::wstring description;
  if (TakeErrorDescription(&description)) StoreError(vi, status, description);
  return status;
}

ViStatus IviC_SetErrorText(ViSession vi, ViStatus status, std::wstring_view text) {
  return StoreError(vi, status, text);
}

ViStatus IviC_SetErrorFromStatus(ViSession vi, ViStatus status) {
  return StoreError(vi, status, IviC_GetStatusMessage(status));
}

std::wstring_view IviC_GetStatusMessage(ViStatus status) {
  const auto& map = IviCTables().text_of_status;
  const auto found = map.find(status);
  return found == map.end() ? std::wstring_view() : found->second;
}
