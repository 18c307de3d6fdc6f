// The file a loaded module was read from (GetModuleFileName in spirit).
#pragma once

#include <string>

#include "platform/com_types.h"
#include "platform/export.h"

// The full path, links resolved, of the program or shared library that holds
// address (any function of the module); E_FAIL when no loaded file holds it.
VQ_PLATFORM_API HRESULT ModuleFileOf(const void* address, std::wstring* path);
