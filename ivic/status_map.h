// HRESULT to IVI-C status, and the error text each failure leaves on its
// session (0: the calling thread's, for failures without a session).
#pragma once

#include <string>
#include <string_view>

#include "platform/com_types.h"
#include "vqQuobel.h"

// The status of an HRESULT that the map does not hold and that is a failure.
inline constexpr ViStatus kStatusUnmapped = VQQUOBEL_ERROR_UNMAPPED;

// Maps hr: 0 and every success code the map lacks give 0 and leave the
// session's error alone; any other status becomes the session's error, with
// the text of the thread's COM error information or, when there is none, the
// status's own text (an earlier error is never left standing for it).
// S_OK, the answer of nearly every call, is settled inline.
ViStatus IviC_StatusFromOtherHResult(ViSession vi, HRESULT hr);
inline ViStatus IviC_StatusFromHResult(ViSession vi, HRESULT hr) {
  return hr == S_OK ? 0 : IviC_StatusFromOtherHResult(vi, hr);
}

// Sets the session's error to status and the description of the thread's COM
// error information, which it takes; without error information the session's
// error stays. Returns status.
ViStatus IviC_SetErrorFromErrorInfo(ViSession vi, ViStatus status);

// Sets the session's error to status and text. Returns status.
ViStatus IviC_SetErrorText(ViSession vi, ViStatus status, std::wstring_view text);

// Sets the session's error to status and the status's text. Returns status.
ViStatus IviC_SetErrorFromStatus(ViSession vi, ViStatus status);

// The text of a status; empty when the interface has none.
std::wstring_view IviC_GetStatusMessage(ViStatus status);
