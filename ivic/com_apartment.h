// Places calling threads in the multithreaded COM apartment, once per thread.
#pragma once

#include "platform/com_types.h"

// 0, or the failing HRESULT of COM initialisation. A thread already in
// another apartment, or already initialised by its owner, is left as it is
// and tried again on its next call; COM is never uninitialised here.
HRESULT IviC_EnsureComInitialized();
