// The driver's type library as callers see it: its published content
// (include/quobel_type_library.h) and the coclass's type information
// (answered by IProvideClassInfo2).
#pragma once

#include "platform/type_info.h"
#include "quobel_interfaces.h"
#include "quobel_type_library.h"

// The coclass Quobel: creatable, implementing IQuobel (default), IIviDriver,
// IIviDriverOperation, IIviDriverIdentity, IIviComponentIdentity and
// IIviDriverUtility.
inline constexpr TypeDescription kQuobelCoclassType = {
    {CLSID_Quobel, 0, TKIND_COCLASS, 6, TYPEFLAG_FCANCREATE, 0, 0}, L"Quobel", nullptr, 0, kQuobelLibHelpFile,
};
