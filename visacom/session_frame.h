// The frames every session operation runs in (included by the session's
// source files only).
#pragma once

#include "visacom/lock_manager.h"
#include "visacom/session.h"
#include "visacom/visa_failure.h"

namespace visacom {

// Runs body as one COM entry for iid with the session mutex held throughout. A closed session
// fails before body runs, and body receives the hold.
template <class Body>
HRESULT CSession::Run(REFIID iid, Body&& body) {
  const HRESULT hr = RunEntry(iid, [&]() -> HRESULT {
    Hold hold(mutex_);
    if (closed_) return Fail(VISA_E_INVALID_OBJECT, L"The session is closed.");
    return body(hold);
  });
  // Every outcome is stored, including the closed-session failure and exceptions turned into
  // HRESULTs.
  last_status_ = hr;
  return hr;
}

template <class Body>
HRESULT CSession::RunIo(Body&& body) {
  return Run(IidOf<IMessage>(), [&](Hold&) -> HRESULT {
    // I/O also needs the lock manager to accept this session under lock_key_. A refusal returns
    // before body runs.
    RETURN_IF_FAILED(CLockManager::Instance().CheckAccess(lock_key_, this));
    return body();
  });
}

template <class T>
HRESULT CSession::GetNumber(REFIID iid, LONG attribute, T* value) {
  return Run(iid, [&](Hold&) -> HRESULT {
    if (!value) return E_POINTER;
    *value = static_cast<T>(Number(attribute));
    return S_OK;
  });
}

}  // namespace visacom
