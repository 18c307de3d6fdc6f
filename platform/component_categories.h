// Component categories. A class says that it implements a category with the
// key HKEY_CLASSES_ROOT "CLSID\{clsid}\Implemented Categories\{catid}", and
// that it works only for callers that offer a category with the key
// "CLSID\{clsid}\Required Categories\{catid}". The built-in category manager
// (CoCreateInstance of CLSID_StdComponentCategoriesMgr) lists the classes of
// a category from the registry; callers create them with CoCreateInstance.
#pragma once

#include "platform/com_runtime.h"

using CATID = GUID;

inline constexpr CLSID CLSID_StdComponentCategoriesMgr = {0x0002E005, 0x0000, 0x0000,
                                                          {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// A list of class identifiers, read front to back.
struct IEnumCLSID : IUnknown {
  static constexpr IID kIid = {0x0002E000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // Copies the next `count` identifiers (fewer at the end) to `out` and their
  // number to *fetched (may be null). S_OK when all `count` came, else S_FALSE.
  virtual HRESULT Next(ULONG count, CLSID* out, ULONG* fetched) = 0;

 protected:
  ~IEnumCLSID() = default;
};

struct ICatInformation : IUnknown {
  static constexpr IID kIid = {0x0002E013, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The registered classes that implement every category of `implemented` and
  // require none outside `required` (required_count ULONG(-1): whatever they
  // require). The list is taken when the call is made.
  virtual HRESULT EnumClassesOfCategories(ULONG implemented_count, const CATID* implemented, ULONG required_count,
                                          const CATID* required, IEnumCLSID** classes) = 0;

 protected:
  ~ICatInformation() = default;
};
