// How the component's operations fail: an HRESULT, with a description that
// the COM entry frame puts into the thread's error information.
#pragma once

#include <string>
#include <string_view>

#include "platform/catch_as_hresult.h"
#include "visa_com.h"

namespace visacom {

// Records the description of a failure and returns hr. The entry frame uses it
// when the operation ends with that same hr.
HRESULT Fail(HRESULT hr, std::wstring_view description);

// Records the failure just recorded again as hr, its description after
// `context` ("context: description"), and returns hr.
HRESULT FailAgain(HRESULT hr, std::wstring_view context);

// The standard text of a status, used when a failure has no description.
std::wstring_view StatusText(HRESULT hr);

namespace detail {
// Whether this thread has recorded a failure since its last clear. Most
// operations record none, and their clear is then this one load (initial-exec:
// a byte of the static TLS reserve that a module loaded by dlopen may use).
extern thread_local constinit bool failure_recorded [[gnu::tls_model("initial-exec")]];
void ClearRecordedFailure();
inline void ClearPendingFailure() {
  if (failure_recorded) ClearRecordedFailure();
}
// Sets the thread's error information for a failed operation of interface iid.
void PublishFailure(REFIID iid, HRESULT hr);
}  // namespace detail

// Runs body (returning HRESULT) as one COM entry: no exception leaves it, and
// a failure leaves its description in the thread's error information.
template <class Body>
HRESULT RunEntry(REFIID iid, Body&& body) noexcept {
  const HRESULT hr = CatchAsHResult([&]() -> HRESULT {
    detail::ClearPendingFailure();
    return body();
  });
  if (FAILED(hr)) detail::PublishFailure(iid, hr);
  return hr;
}

}  // namespace visacom
