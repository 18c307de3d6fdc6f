// CAggregatedQuobel: a Quobel that lives inside an outer object. Its
// interfaces hand IUnknown to the outer object; its own lifetime follows the
// non-delegating unknown, which only the outer object holds.
#pragma once

#include "driver/quobel.h"

class CAggregatedQuobel : public Quobel {
 public:
  // Until the outer object is set the object counts its references itself,
  // so creation and final construction run as for a plain object.
  void SetOuter(IUnknown* outer) { outer_ = outer; }
  IUnknown* NonDelegatingUnknown() { return &inner_; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return outer_ ? outer_->QueryInterface(iid, object) : Quobel::QueryInterface(iid, object);
  }
  ULONG AddRef() override { return outer_ ? outer_->AddRef() : Quobel::AddRef(); }
  ULONG Release() override { return outer_ ? outer_->Release() : Quobel::Release(); }

 private:
  class CInnerUnknown final : public IUnknown {
   public:
    explicit CInnerUnknown(CAggregatedQuobel* owner) : owner_(owner) {}
    // IUnknown is the inner object's own identity; every other interface is
    // the object's, counted on the outer object.
    HRESULT QueryInterface(REFIID iid, void** object) override {
      if (!object) return E_POINTER;
      if (iid != IidOf<IUnknown>()) return owner_->Quobel::QueryInterface(iid, object);
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return owner_->InternalAddRef(); }
    ULONG Release() override { return owner_->InternalRelease(); }

   private:
    CAggregatedQuobel* owner_;
  };

  IUnknown* outer_ = nullptr;
  CInnerUnknown inner_{this};
};
