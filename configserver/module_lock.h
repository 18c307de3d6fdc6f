// The component's lock count: its live objects plus the locks taken through
// its class factory.
#pragma once

#include "platform/module_lock_count.h"

CModuleLockCount& ModuleLock();
