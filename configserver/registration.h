// Registration of the store class machine-wide (HKEY_CLASSES_ROOT through the
// machine's "SOFTWARE\Classes"): the class key with its in-process server,
// this library, for both threading models.
#pragma once

#include "platform/com_types.h"

// Registers (install true) or removes the class key with everything below it.
HRESULT RegisterConfigServer(bool install) noexcept;
