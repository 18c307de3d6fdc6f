// Places calling threads in the multithreaded COM apartment, once per thread.
#pragma once

#include "platform/com_types.h"

namespace detail {

// True once this layer has placed the calling thread in the multithreaded
// apartment. Read on every call, so reached without a call: constant-
// initialised (no guard) and initial-exec (no trip through the dynamic
// linker). The one byte fits the static TLS reserve that a module loaded by
// dlopen, as CoCreateInstance loads this one, may use.
extern thread_local constinit bool com_initialized_here [[gnu::tls_model("initial-exec")]];

HRESULT InitializeCom();

}  // namespace detail

// 0, or the failing HRESULT of COM initialisation. A thread already in
// another apartment, or already initialised by its owner, is left as it is
// and tried again on its next call; COM is never uninitialised here.
inline HRESULT IviC_EnsureComInitialized() { return detail::com_initialized_here ? 0 : detail::InitializeCom(); }
