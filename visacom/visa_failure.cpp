/*
 * Keeps each thread's latest failure, its HRESULT and description, and turns it into COM error
 * information. Fail writes the record, and RunEntry clears it before each operation. When an
 * operation fails, PublishFailure uses the recorded description only if its HRESULT matches the
 * returned one; otherwise it uses the fixed text from kStatusTexts. FailAgain builds on the
 * description already recorded, so it must follow, within the same operation, the Fail it extends.
 */
#include "visacom/visa_failure.h"

#include "platform/error_info.h"
#include "platform/thread_exit_safe.h"

namespace visacom {
namespace {

// hr is kept beside the text so that PublishFailure can tell whether the text belongs to the
// status returned. For example, Fail(E_INVALIDARG, ...) followed by a bare E_POINTER return
// publishes E_POINTER's standard text.
struct PendingFailure {
  HRESULT hr = S_OK;
  std::wstring description;
};

// Null once the thread's exit has destroyed it: a failure after that keeps
// only its HRESULT and is described by the status's standard text.
PendingFailure* Pending() { return ThreadExitSafe<PendingFailure>(); }

struct StatusRow {
  HRESULT hr;
  std::wstring_view text;
};

// A status found in no row is described as "Unexpected failure.".
constexpr StatusRow kStatusTexts[] = {
    {VISA_E_INVALID_OBJECT, L"The session is closed."},
    {VISA_E_RESOURCE_LOCKED, L"The resource is locked by another session."},
    {VISA_E_RESOURCE_NOT_FOUND, L"The resource is not present."},
    {VISA_E_INVALID_RESOURCE_NAME, L"The resource name is not valid."},
    {VISA_E_TIMEOUT, L"The timeout expired before the operation completed."},
    {VISA_E_ATTRIBUTE_NOT_SUPPORTED, L"The attribute is not supported by this resource."},
    {VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED, L"The attribute value is not supported by this resource."},
    {VISA_E_ATTRIBUTE_READ_ONLY, L"The attribute is read-only."},
    {VISA_E_INVALID_LOCK_TYPE, L"The lock type is not valid."},
    {VISA_E_INVALID_EVENT, L"The event type is not supported by this resource."},
    {VISA_E_INVALID_MECHANISM, L"The event mechanism is not supported for this event type."},
    {VISA_E_HANDLER_NOT_INSTALLED, L"No handler is installed for this event type."},
    {VISA_E_INVALID_HANDLER_REFERENCE, L"No installed handler matches the handler or the user handle."},
    {VISA_E_EVENT_NOT_ENABLED, L"The event type is not enabled for the queue mechanism."},
    {VISA_E_INVALID_SETUP, L"The operation cannot run with the current settings."},
    {VISA_E_IO, L"An I/O error occurred."},
    {VISA_E_OPERATION_NOT_SUPPORTED, L"The operation is not supported by this resource."},
    {VISA_E_RESOURCE_BUSY, L"The resource is in use."},
    {VISA_E_INVALID_PROTOCOL, L"The protocol is not supported."},
    {VISA_E_SESSION_NOT_LOCKED, L"The session holds no lock on the resource."},
    {VISA_E_CONNECTION_LOST, L"The connection to the resource was lost."},
    {E_POINTER, L"A required pointer is null."},
    {E_INVALIDARG, L"An argument is not valid."},
    {E_OUTOFMEMORY, L"Out of memory."},
};

}  // namespace

HRESULT Fail(HRESULT hr, std::wstring_view description) {
  // Once the record is gone at thread exit, Fail only returns hr and leaves the flag unset.
  if (PendingFailure* const pending = Pending()) {
    pending->hr = hr;
    pending->description.assign(description);
    // The flag is set only together with a written record, so ClearPendingFailure does no more
    // work after operations that recorded nothing.
    detail::failure_recorded = true;
  }
  return hr;
}

HRESULT FailAgain(HRESULT hr, std::wstring_view context) {
  const PendingFailure* const pending = Pending();
  // With no record, or after a clear, the result is "context: " with an empty cause.
  const std::wstring cause = pending ? pending->description : std::wstring();
  return Fail(hr, std::wstring(context) + L": " + cause);
}

std::wstring_view StatusText(HRESULT hr) {
  for (const StatusRow& row : kStatusTexts) {
    if (row.hr == hr) return row.text;
  }
  return L"Unexpected failure.";
}

namespace detail {

thread_local constinit bool failure_recorded [[gnu::tls_model("initial-exec")]] = false;

void ClearRecordedFailure() {
  // The record is emptied as well, so a later bare failure with the same hr cannot pick up a stale
  // description.
  failure_recorded = false;
  if (PendingFailure* const pending = Pending()) {
    pending->hr = S_OK;
    pending->description.clear();
  }
}

void PublishFailure(REFIID iid, HRESULT hr) {
  try {
    const PendingFailure* const pending = Pending();
    // An empty description also falls back. For example, Fail(VISA_E_TIMEOUT, L"x") followed by
    // returning VISA_E_TIMEOUT publishes "x", while returning VISA_E_IO instead publishes "An I/O
    // error occurred.".
    const std::wstring description = pending && pending->hr == hr && !pending->description.empty()
                                          ? pending->description
                                          : std::wstring(StatusText(hr));
    ComPtr<ICreateErrorInfo> create;
    // If no error object can be made, the failure keeps only its HRESULT.
    if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf()))) return;
    create->SetGUID(iid);
    create->SetSource(L"vqVisaCom");
    create->SetDescription(description.c_str());
    ComPtr<IErrorInfo> info;
    // This replaces whatever error object the thread held before.
    if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
  } catch (...) {
    // Without memory for the text the failure still returns its HRESULT.
  }
}

}  // namespace detail
}  // namespace visacom
