// The driver's type library as callers see it: the library's identity and
// documentation (registered with the class) and the coclass's type
// information (answered by IProvideClassInfo2).
#pragma once

#include "platform/type_info.h"
#include "quobel_interfaces.h"

inline constexpr wchar_t kTypeLibraryName[] = L"QuobelLib";
inline constexpr wchar_t kTypeLibraryVersion[] = L"1.0";
inline constexpr wchar_t kTypeLibraryHelpString[] = L"IVI Quobel 1.0 Type Library";
inline constexpr wchar_t kTypeLibraryHelpFile[] = L"Quobel.chm";

// The coclass Quobel: creatable, implementing IQuobel (default), IIviDriver,
// IIviDriverOperation, IIviDriverIdentity, IIviComponentIdentity and
// IIviDriverUtility.
inline constexpr TypeDescription kQuobelCoclassType = {
    {CLSID_Quobel, 0, TKIND_COCLASS, 6, TYPEFLAG_FCANCREATE, 0, 0}, L"Quobel", nullptr, 0, kTypeLibraryHelpFile,
};
