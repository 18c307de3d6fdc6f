#include "ivic/com_apartment.h"

#include "platform/com_runtime.h"

HRESULT IviC_EnsureComInitialized() {
  // Read on every call, so reached without a call: constant-initialised (no
  // guard) and initial-exec (no trip through the dynamic linker). The one
  // byte fits the static TLS reserve that a module loaded by dlopen, as
  // CoCreateInstance loads this one, may use.
  thread_local constinit bool initialized_here [[gnu::tls_model("initial-exec")]] = false;
  if (initialized_here) return 0;
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (hr == RPC_E_CHANGED_MODE) return 0;
  if (hr == S_FALSE) {
    // The thread's owner initialised COM; its count stays as it was.
    CoUninitialize();
    return 0;
  }
  if (FAILED(hr)) return hr;
  initialized_here = true;
  return 0;
}
