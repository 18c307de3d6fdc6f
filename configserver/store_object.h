// The reference-counted COM objects of the component. CStoreObject answers
// IUnknown and the listed interfaces (the first one stands for IUnknown) and
// keeps the library locked while the object lives. CStoreItem adds the
// element of the loaded store that the object reads.
#pragma once

#include <atomic>
#include <optional>
#include <string_view>
#include <utility>

#include "configserver/module_lock.h"
#include "configserver/store_element.h"
#include "configserver/store_error.h"
#include "configserver/store_items.h"
#include "configserver/store_values.h"

template <class Derived, class Primary, class... Others>
class CStoreObject : public Primary, public Others... {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = Find(iid);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

  // A getter of interface Interface (by default the primary one).
  template <class Interface = Primary, class Out, class Read>
  static HRESULT Get(Out* out, Read&& read) noexcept {
    return StoreGet<Interface>(out, std::forward<Read>(read));
  }

 protected:
  CStoreObject() { ModuleLock().LockForObject(); }
  ~CStoreObject() { ModuleLock().UnlockForObject(); }
  // Whether an interface of the list is answered now; a data component
  // answers only the typed interface of its type.
  bool Answers(REFIID) const { return true; }

 private:
  void* Find(REFIID iid) {
    if (iid == IidOf<IUnknown>() || iid == IidOf<Primary>()) return static_cast<Primary*>(this);
    void* found = nullptr;
    ((found = found ? found : Match<Others>(iid)), ...);
    return found;
  }
  template <class Interface>
  void* Match(REFIID iid) {
    if (iid != IidOf<Interface>() || !static_cast<Derived*>(this)->Answers(iid)) return nullptr;
    return static_cast<Interface*>(this);
  }

  std::atomic<ULONG> refs_{0};
};

// A new object, handed out with one reference as Interface.
template <class Object, class Interface, class... Args>
ComPtr<Interface> MakeStoreObject(Args&&... args) {
  return ComPtr<Interface>(static_cast<Interface*>(new Object(std::forward<Args>(args)...)));
}

template <class Derived, class Primary, class... Others>
class CStoreItem : public CStoreObject<Derived, Primary, Others...> {
 public:
  explicit CStoreItem(StoreNode node) : node_(std::move(node)) {}

 protected:
  using Base = CStoreObject<Derived, Primary, Others...>;

  const StoreElement& Element() const { return *node_.element; }
  const StoreNode& Node() const { return node_; }
  template <class T>
  T Read(std::wstring_view attribute, std::optional<T> fallback = std::nullopt) const {
    return ReadStoreValue<T>(Element(), attribute, fallback);
  }
  // A getter of a text attribute the item must have.
  HRESULT GetText(BSTR* out, std::wstring_view attribute) const {
    return Base::Get(out, [&] { return Read<std::wstring>(attribute); });
  }
  // A getter of the items of kind Item below this one.
  template <class Interface = Primary, class Item>
  HRESULT GetChildren(IIviCollection<Item>** out) const {
    return Base::template Get<Interface>(out, [&] { return NewStoreCollection<Item>(node_); });
  }

 private:
  StoreNode node_;
};
