// The file a loaded module came from, as registration records it.
#pragma once

#include <string>

#include "platform/com_types.h"
#include "platform/export.h"

// The full path (symbolic links resolved) of the module that holds address;
// E_FAIL when it cannot be found.
VQ_PLATFORM_API HRESULT ModuleFilePath(const void* address, std::wstring* path);
