#include "ivic/com_apartment.h"

#include "platform/com_runtime.h"

HRESULT IviC_EnsureComInitialized() {
  thread_local bool initialized_here = false;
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
