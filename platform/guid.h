// GUIDs: the identifiers of COM classes and interfaces, with their registry text form.
#pragma once

#include <string>
#include <string_view>

#include "platform/com_types.h"
#include "platform/export.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Formats as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
VQ_PLATFORM_API std::wstring FormatGuid(const GUID& guid);

// Parses the braced registry form (braces optional, any case). Returns false on
// anything else and leaves *out untouched.
VQ_PLATFORM_API bool ParseGuid(std::wstring_view text, GUID* out);

// The interface identifier of an interface type, declared by each interface as kIid.
template <class Interface>
constexpr const IID& IidOf() {
  return Interface::kIid;
}
