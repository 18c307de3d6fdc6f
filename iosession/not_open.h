// The session's refusal of I/O while it is not open.
#pragma once

#include "contracts/i_error_reporter.h"
#include "platform/com_types.h"

// The HRESULT of message 12, "A connection to the instrument has not been
// established.", for the state in which the session holds no reporter.
inline constexpr HRESULT kNotConnectedHResult = MakeHResult(0x8004701Du);

// S_OK when the session is open. Otherwise message 12 with an empty detail,
// raised through `reporter`, and its HRESULT. Without a reporter (before the
// first Initialize, after Close) nothing can set the thread's error
// information: the message's HRESULT comes back alone.
inline HRESULT CheckOpen(bool open, IErrorReporter* reporter) {
  if (open) return S_OK;
  return reporter ? reporter->ReportNotConnected(L"") : kNotConnectedHResult;
}
