// The IUnknown half of the platform's own objects that answer one interface
// besides IUnknown: a counted object that ends with its last reference, and an
// object that lives as long as the process (its references count nothing).
#pragma once

#include <atomic>

#include "platform/unknown.h"

namespace detail {

// QueryInterface of an object whose only interfaces are IUnknown and I.
template <class I>
HRESULT QueryOneInterface(I* self, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid != IidOf<IUnknown>() && iid != IidOf<I>()) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = self;
  self->AddRef();
  return S_OK;
}

}  // namespace detail

// Derive as `class CThing final : public CCountedObject<CThing, IThing>`; a new
// object holds one reference.
template <class Derived, class I>
class CCountedObject : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override { return detail::QueryOneInterface<I>(this, iid, object); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ~CCountedObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

template <class I>
class CStaticObject : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override { return detail::QueryOneInterface<I>(this, iid, object); }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

 protected:
  ~CStaticObject() = default;
};
