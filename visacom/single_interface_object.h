// The COM object shape of the component's one-interface classes (resource
// manager, FormattedIO488): counted references, IUnknown and the interface,
// and creation for a requested interface. Derived has a private default
// constructor and names this class its friend.
#pragma once

#include <atomic>

#include "platform/unknown.h"
#include "visacom/component_lock.h"

namespace visacom {

template <class Derived, class Interface>
class CSingleInterfaceObject : public Interface {
 public:
  static HRESULT CreateInstance(REFIID iid, void** object) {
    ComPtr<Derived> created;
    created.Attach(new Derived());
    return created->QueryInterface(iid, object);
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IidOf<IUnknown>() && iid != IidOf<Interface>()) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  CSingleInterfaceObject() = default;
  ~CSingleInterfaceObject() = default;

 private:
  CComponentReference component_;
  std::atomic<ULONG> references_{1};
};

}  // namespace visacom
