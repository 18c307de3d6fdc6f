// The frame of every C export: no exception crosses it. The platform's
// boundary names what was thrown as an HRESULT (platform/catch_as_hresult.h),
// which becomes its status here; the status and its text are left as the error
// of `vi`.
#pragma once

#include "ivic/session_hold.h"
#include "ivic/status_map.h"
#include "platform/catch_as_hresult.h"
#include "vqQuobel.h"

// Stores the status of `thrown`, an HRESULT of the platform's boundary, and
// the status's text on vi without letting anything escape; returns the
// status. Out of memory and a failure the status map lacks keep the statuses
// of their own: out of memory, cannot recover.
ViStatus IviC_FailQuietly(ViSession vi, HRESULT thrown) noexcept;

template <class Body>
ViStatus IviCBoundary(ViSession vi, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return IviC_FailQuietly(vi, CurrentExceptionAsHResult());
  }
}

// The frame of a C export that works on session vi: the boundary above, run
// while the session's lock is held (CSessionHold), so that every step of the
// call, the error it leaves included, is one piece.
template <class Body>
ViStatus IviCSessionCall(ViSession vi, Body&& body) noexcept {
  const CSessionHold hold(vi);
  return IviCBoundary(vi, static_cast<Body&&>(body));
}
