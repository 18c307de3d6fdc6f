// The store class: the file locations, loading, and the lookups of the store.
#pragma once

#include "ivi_config_store.h"

// A new, empty store with one reference.
ComPtr<IIviConfigStore> NewConfigStore();
