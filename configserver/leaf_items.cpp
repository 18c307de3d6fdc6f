// The small items: hardware assets, physical names, virtual names and ranges.
#include <string>

#include "configserver/store_items.h"
#include "configserver/store_object.h"
#include "configserver/virtual_name_count.h"

namespace {

class CHardwareAsset final : public CStoreItem<CHardwareAsset, IIviHardwareAsset> {
 public:
  using CStoreItem::CStoreItem;
  HRESULT get_Name(BSTR* name) override { return GetText(name, L"Name"); }
  HRESULT get_IOResourceDescriptor(BSTR* descriptor) override {
    // A missing IOResourceDescriptor delivers an empty string instead of failing.
    return Get(descriptor, [&] { return Read<std::wstring>(L"IOResourceDescriptor", L""); });
  }
};

class CPhysicalName final : public CStoreItem<CPhysicalName, IIviPhysicalName> {
 public:
  using CStoreItem::CStoreItem;
  HRESULT get_Name(BSTR* name) override { return GetText(name, L"Name"); }
  HRESULT get_RCName(BSTR* rc_name) override { return GetText(rc_name, L"RCName"); }
};

class CVirtualName final : public CStoreItem<CVirtualName, IIviVirtualName> {
 public:
  using CStoreItem::CStoreItem;
  HRESULT get_Name(BSTR* name) override { return GetText(name, L"Name"); }
  HRESULT get_MapTo(BSTR* map_to) override { return GetText(map_to, L"MapTo"); }
  HRESULT get_VirtualRanges(IIviVirtualRangeCollection** ranges) override { return GetChildren(ranges); }
};

// Every getter checks the whole range, so a client that walks it from Min to
// Max has a bounded loop whose indices all fit 32 bits.
class CVirtualRange final : public CStoreItem<CVirtualRange, IIviVirtualRange> {
 public:
  using CStoreItem::CStoreItem;
  HRESULT get_Min(LONG* min) override {
    return Get(min, [&] { return Bounds().min; });
  }
  HRESULT get_Max(LONG* max) override {
    return Get(max, [&] { return Bounds().max; });
  }
  HRESULT get_StartingPhysicalIndex(LONG* index) override {
    return Get(index, [&] { return Bounds().start; });
  }

 private:
  VirtualRangeBounds Bounds() const {
    // Braced initialisation evaluates left to right, so Min, Max and StartingPhysicalIndex are
    // read in that order and the first failing read is the one reported.
    const VirtualRangeBounds bounds{Read<LONG>(L"Min"), Read<LONG>(L"Max"), Read<LONG>(L"StartingPhysicalIndex")};
    // VirtualRangeFault gives empty text for acceptable bounds; otherwise it gives the reason,
    // which ends the sentence that Fail builds.
    if (const std::wstring fault = VirtualRangeFault(bounds); !fault.empty()) Fail(fault);
    return bounds;
  }

  [[noreturn]] void Fail(const std::wstring& why) const {
    // Fail is reached only after the three reads have returned, and its message quotes the raw Min
    // and Max text. Min 1, Max 0 and a reason R give "The VirtualRange from 1 to 0 R.".
    throw StoreError(E_IVICONFIG_INVALID_VALUE, L"The VirtualRange from " + *Element().Attribute(L"Min") + L" to " +
                                                    *Element().Attribute(L"Max") + L" " + why + L".");
  }
};

}  // namespace

// Each specialisation binds an item interface to its class, which takes the node and so keeps the
// store's tree alive.
template <>
ComPtr<IIviHardwareAsset> NewStoreItem<IIviHardwareAsset>(StoreNode node) {
  return MakeStoreObject<CHardwareAsset, IIviHardwareAsset>(std::move(node));
}
template <>
ComPtr<IIviPhysicalName> NewStoreItem<IIviPhysicalName>(StoreNode node) {
  return MakeStoreObject<CPhysicalName, IIviPhysicalName>(std::move(node));
}
template <>
ComPtr<IIviVirtualName> NewStoreItem<IIviVirtualName>(StoreNode node) {
  return MakeStoreObject<CVirtualName, IIviVirtualName>(std::move(node));
}
template <>
ComPtr<IIviVirtualRange> NewStoreItem<IIviVirtualRange>(StoreNode node) {
  return MakeStoreObject<CVirtualRange, IIviVirtualRange>(std::move(node));
}
