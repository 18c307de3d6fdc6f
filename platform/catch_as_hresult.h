// The one exception boundary of every HRESULT-returning entry (COM methods, the
// COM runtime's functions, module entry points, the format engines): no C++
// exception crosses it. Header-only, so each module compiles its own copy and
// no exception object crosses a module to reach it.
#pragma once

#include <new>

#include "platform/com_types.h"
#include "platform/hresult_error.h"

// The HRESULT of the exception being handled: an allocation failure is
// E_OUTOFMEMORY, an HResultError its HRESULT, anything else E_UNEXPECTED.
// Call it only inside a catch handler. A frame with an exception type of its
// own catches that first and hands every other one here.
inline HRESULT CurrentExceptionAsHResult() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const HResultError& e) {
    return e.Result();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Runs body(), which returns an HRESULT, and lets no exception out.
template <class Body>
HRESULT CatchAsHResult(Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return CurrentExceptionAsHResult();
  }
}
