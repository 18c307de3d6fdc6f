// CStaticClassFactory: the IUnknown half of a class factory that lives as long
// as the process. References count nothing; a module that must stay loaded
// while clients hold its factory says so through LockServer.
#pragma once

#include "platform/com_object.h"
#include "platform/com_runtime.h"

class CStaticClassFactory : public CStaticObject<IClassFactory> {
 protected:
  ~CStaticClassFactory() = default;
};

// The class factory of a class whose one object lives as long as the process
// and is reached through `Instance`; it is not aggregatable.
template <class Object, Object& (*Instance)()>
class CSingletonClassFactory final : public CStaticClassFactory {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return Instance().QueryInterface(iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};
