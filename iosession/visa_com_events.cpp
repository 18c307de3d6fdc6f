// CVisaComSession: VISA events through VISA-COM's event manager, and the
// asynchronous transfers and triggers of the message interfaces.
#include <cstring>

#include "iosession/visa_com_session.h"
#include "iosession/visa_value_translations.h"

namespace {

// Shared by ReadAsync and both WriteAsync forms when the session holds no asynchronous message
// interface.
constexpr const wchar_t* kNoAsyncMessage = L"The VISA-COM session does not support asynchronous messaging operations.";

}  // namespace

// The length reaches the event manager unchanged; no range is checked here.
HRESULT CVisaComSession::SetMaximumQueueLength(LONG length) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return event_manager_->put_MaximumQueueLength(length);
}

HRESULT CVisaComSession::GetMaximumQueueLength(LONG* length) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return event_manager_->get_MaximumQueueLength(length);
}

// The event type is translated before the mechanism, so an unknown type is the one reported when
// both are; the custom event type passes unchanged.
HRESULT CVisaComSession::CallEventManager(HRESULT (IEventManager::*call)(LONG, LONG, LONG), LONG event_type,
                                          LONG mechanism, LONG custom_event_type) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  LONG visa_type = 0, visa_mechanism = 0;
  RETURN_IF_FAILED(EventTypeToVisaCom(event_type, &visa_type, *Reporter()));
  RETURN_IF_FAILED(EventMechanismToVisaCom(mechanism, &visa_mechanism, *Reporter()));
  return (event_manager_.Get()->*call)(visa_type, visa_mechanism, custom_event_type);
}

HRESULT CVisaComSession::EnableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) {
  return CallEventManager(&IEventManager::EnableEvent, event_type, mechanism, custom_event_type);
}

HRESULT CVisaComSession::DisableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) {
  return CallEventManager(&IEventManager::DisableEvent, event_type, mechanism, custom_event_type);
}

HRESULT CVisaComSession::DiscardEvents(LONG event_type, LONG mechanism, LONG custom_event_type) {
  return CallEventManager(&IEventManager::DiscardEvents, event_type, mechanism, custom_event_type);
}

// Handlers have no mechanism, so only the event type is translated; the handler and user handle go
// to the component as given.
HRESULT CVisaComSession::InstallHandler(LONG event_type, IEventHandler* handler, LONG user_handle,
                                        LONG custom_event_type) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  LONG visa_type = 0;
  RETURN_IF_FAILED(EventTypeToVisaCom(event_type, &visa_type, *Reporter()));
  return event_manager_->InstallHandler(visa_type, handler, user_handle, custom_event_type);
}

HRESULT CVisaComSession::UninstallHandler(LONG event_type, LONG user_handle, LONG custom_event_type) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  LONG visa_type = 0;
  RETURN_IF_FAILED(EventTypeToVisaCom(event_type, &visa_type, *Reporter()));
  return event_manager_->UninstallHandler(visa_type, user_handle, custom_event_type);
}

// The timeout and the event out-pointer go to the component unchanged.
HRESULT CVisaComSession::WaitOnEvent(LONG timeout, LONG event_type, LONG custom_event_type, IVisaEvent** event) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  LONG visa_type = 0;
  RETURN_IF_FAILED(EventTypeToVisaCom(event_type, &visa_type, *Reporter()));
  return event_manager_->WaitOnEvent(timeout, visa_type, custom_event_type, event);
}

// Checks run open session, buffer, job ID, then the interface, so a null pointer is reported even
// on a session without asynchronous messaging.
HRESULT CVisaComSession::ReadAsync(BYTE* buffer, LONG count, LONG* job_id) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!buffer) return Reporter()->ReportNullPointer(L"ReadAsync", L"pBuf", L"");
  if (!job_id) return Reporter()->ReportNullPointer(L"ReadAsync", L"pJobId", L"");
  if (!async_message_) return Reporter()->ReportIoError(kNoAsyncMessage);
  // The data come with the job's I/O-completion event, not into `buffer`.
  return async_message_->ReadAsync(count, job_id);
}

// Same check order as ReadAsync; the array and count reach the component unchanged.
HRESULT CVisaComSession::WriteAsync(SAFEARRAY** array, LONG count, LONG* job_id) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!array) return Reporter()->ReportNullPointer(L"WriteAsync", L"ppsaBuf", L"");
  if (!job_id) return Reporter()->ReportNullPointer(L"WriteAsync", L"pJobId", L"");
  if (!async_message_) return Reporter()->ReportIoError(kNoAsyncMessage);
  return async_message_->WriteAsync(array, count, job_id);
}

HRESULT CVisaComSession::WriteAsync(const BYTE* buffer, LONG count, LONG* job_id) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!buffer) return Reporter()->ReportNullPointer(L"WriteAsync", L"pBuf", L"");
  if (!job_id) return Reporter()->ReportNullPointer(L"WriteAsync", L"pJobId", L"");
  // A negative count gets no array and is reported as out of memory; a count of 0 gives an empty
  // array.
  SAFEARRAY* copy = count < 0 ? nullptr : SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(count));
  if (!copy) return Reporter()->ReportOutOfMemory(L"Could not allocate SAFEARRAY memory for WriteAsync.");
  void* data = nullptr;
  // The array is destroyed on this path only, before any call has seen it.
  if (FAILED(SafeArrayAccessData(copy, &data))) {
    SafeArrayDestroy(copy);
    return Reporter()->ReportIoError(L"WriteAsync function failed to copy data from the user buffer.");
  }
  // count bytes of `buffer` are read; with 0 nothing is touched.
  if (count > 0) std::memcpy(data, buffer, static_cast<size_t>(count));
  SafeArrayUnaccessData(copy);
  // The copy stays ours unless the component took it over (include/visa_com.h).
  const HRESULT hr = WriteAsync(&copy, count, job_id);
  // A null `copy` here means the component kept the array, and it is left alone.
  if (copy) SafeArrayDestroy(copy);
  // Success codes such as warnings collapse to S_OK; failures pass unchanged.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CVisaComSession::AssertTrigger(LONG protocol) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  LONG visa_com = 0;
  // The translation reports an unknown protocol and the trigger is then not asserted.
  RETURN_IF_FAILED(TriggerProtocolToVisaCom(protocol, &visa_com, *Reporter()));
  return message_->AssertTrigger(visa_com);
}
