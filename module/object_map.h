// The classes of the module: each with its class object and its registration.
#pragma once

#include "module/class_factory.h"
#include "quobel_interfaces.h"
#include "resources/registry_scripts.h"

struct ObjectMapEntry {
  const CLSID* clsid;
  IClassFactory* (*factory)();
  const RegistryScript* script;
};

inline constexpr ObjectMapEntry kObjectMap[] = {
    {&CLSID_Quobel, &QuobelClassFactory, &kClassScript},
};
