/*
 * Serves one DriverSession element. Its text settings come from its attributes, and the software
 * module and hardware asset it names are resolved among the store's top-level elements. Its
 * boolean flags have per-flag defaults, and it hands out collections of its data components and
 * virtual names. Every object built here shares the session's root, so the whole tree lives as
 * long as any of them.
 */
#include <string>

#include "configserver/store_items.h"
#include "configserver/store_object.h"
#include "configserver/virtual_name_count.h"

namespace {

class CDriverSession final : public CStoreItem<CDriverSession, IIviDriverSession> {
 public:
  using CStoreItem::CStoreItem;

  HRESULT get_Name(BSTR* name) override { return GetText(name, L"Name"); }
  HRESULT get_SoftwareModule(IIviSoftwareModule** module) override {
    // With no SoftwareModule attribute, or an empty one, the getter delivers a null module. A name
    // that is missing from the store fails with a bad-reference error.
    return Get(module, [&] { return Referenced<IIviSoftwareModule>(L"SoftwareModule"); });
  }
  HRESULT get_HardwareAsset(IIviHardwareAsset** asset) override {
    return Get(asset, [&] { return Referenced<IIviHardwareAsset>(L"HardwareAsset"); });
  }
  // The flags a store omits take the driver's defaults.
  HRESULT get_Cache(VARIANT_BOOL* value) override { return GetFlag(value, L"Cache", true); }
  HRESULT get_InterchangeCheck(VARIANT_BOOL* value) override { return GetFlag(value, L"InterchangeCheck", false); }
  HRESULT get_QueryInstrStatus(VARIANT_BOOL* value) override { return GetFlag(value, L"QueryInstrStatus", false); }
  HRESULT get_RangeCheck(VARIANT_BOOL* value) override { return GetFlag(value, L"RangeCheck", true); }
  HRESULT get_RecordCoercions(VARIANT_BOOL* value) override { return GetFlag(value, L"RecordCoercions", false); }
  HRESULT get_Simulate(VARIANT_BOOL* value) override { return GetFlag(value, L"Simulate", false); }
  HRESULT get_DriverSetup(BSTR* driver_setup) override {
    // A missing DriverSetup gives an empty string rather than a failure.
    return Get(driver_setup, [&] { return Read<std::wstring>(L"DriverSetup", L""); });
  }
  HRESULT get_DataComponents(IIviDataComponentCollection** components) override { return GetChildren(components); }
  // Counted before a client can make one of the names.
  HRESULT get_VirtualNames(IIviVirtualNameCollection** names) override {
    return Get(names, [&] {
      // The check runs on every call before the collection is built, so a session that fails it
      // yields no collection at all.
      CheckSessionNameTotal(Element());
      return NewStoreCollection<IIviVirtualName>(Node());
    });
  }

 private:
  // The attribute of that kind names the item; null when the session names none.
  template <class Item>
  ComPtr<Item> Referenced(std::wstring_view kind) const {
    // The attribute name and the element kind are the same text, for example HardwareAsset for
    // both.
    const StoreElement* item = Node().Referenced(kind, kind);
    return item ? NewStoreItem<Item>(StoreNode{Node().root, item}) : ComPtr<Item>();
  }

  HRESULT GetFlag(VARIANT_BOOL* value, std::wstring_view attribute, bool fallback) {
    return Get(value, [&] { return ToVariantBool(Read<bool>(attribute, fallback)); });
  }
};

}  // namespace

template <>
ComPtr<IIviDriverSession> NewStoreItem<IIviDriverSession>(StoreNode node) {
  return MakeStoreObject<CDriverSession, IIviDriverSession>(std::move(node));
}
