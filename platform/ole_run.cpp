// The running state of objects: every in-process object of this runtime runs
// from its creation, so there is nothing to start.
#include "platform/com_runtime.h"

HRESULT OleRun(IUnknown* object) { return object ? S_OK : E_INVALIDARG; }
