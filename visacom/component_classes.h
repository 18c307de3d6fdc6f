// The classes of the component: identifier, creation and registration names.
#pragma once

#include <span>
#include <string_view>

#include "visa_com.h"

namespace visacom {

struct ComponentClass {
  const CLSID* clsid;
  HRESULT (*create)(REFIID iid, void** object);
  std::wstring_view prog_id;          // version-dependent
  std::wstring_view independent_id;   // version-independent
  std::wstring_view description;
};

std::span<const ComponentClass> ComponentClasses();
// The class object of a class of the component; CLASS_E_CLASSNOTAVAILABLE otherwise.
HRESULT GetComponentClassObject(REFCLSID clsid, REFIID iid, void** object);

}  // namespace visacom
