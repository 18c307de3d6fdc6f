#include "ivic/com_apartment.h"

#include "platform/com_runtime.h"

namespace detail {

thread_local constinit bool com_initialized_here [[gnu::tls_model("initial-exec")]] = false;

HRESULT InitializeCom() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (hr == RPC_E_CHANGED_MODE) return 0;
  if (hr == S_FALSE) {
    // The thread's owner initialised COM; its count stays as it was.
    CoUninitialize();
    return 0;
  }
  if (FAILED(hr)) return hr;
  com_initialized_here = true;
  return 0;
}

}  // namespace detail
