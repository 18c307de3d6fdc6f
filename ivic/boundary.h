// The frame of every C export: no exception crosses it. Running out of memory
// becomes the out-of-memory status, anything else the unrecoverable-failure
// status; either leaves its text as the error of `vi`.
#pragma once

#include <new>

#include "ivic/session_hold.h"
#include "ivic/status_map.h"
#include "vqQuobel.h"

// Stores status and its text on vi without letting anything escape.
ViStatus IviC_FailQuietly(ViSession vi, ViStatus status) noexcept;

template <class Body>
ViStatus IviCBoundary(ViSession vi, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return IviC_FailQuietly(vi, VQQUOBEL_ERROR_OUT_OF_MEMORY);
  } catch (...) {
    return IviC_FailQuietly(vi, VQQUOBEL_ERROR_CANNOT_RECOVER);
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
