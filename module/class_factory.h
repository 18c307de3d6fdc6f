// The class object of Quobel: creates plain and aggregated objects.
#pragma once

#include "platform/com_runtime.h"

// The module's one class factory; it lives as long as the module.
IClassFactory* QuobelClassFactory();
