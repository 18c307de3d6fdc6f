// CStaticClassFactory: the IUnknown half of a class factory that lives as long
// as the process. References count nothing; a module that must stay loaded
// while clients hold its factory says so through LockServer.
#pragma once

#include "platform/com_runtime.h"

class CStaticClassFactory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IidOf<IUnknown>() && iid != IidOf<IClassFactory>()) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

 protected:
  ~CStaticClassFactory() = default;
};
