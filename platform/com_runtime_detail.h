// Pieces of the COM runtime shared between its files; not exported.
#pragma once

#include "platform/com_runtime.h"

namespace detail {

// True when the calling thread may use COM: it is in an apartment, or some
// thread of the process is in the multithreaded one (which the others join
// implicitly).
bool CallerHasApartment();

// The class object of the built-in global interface table class.
IClassFactory* GlobalInterfaceTableFactory();

// The class object of the built-in component-category manager.
IClassFactory* CategoryManagerFactory();

}  // namespace detail
