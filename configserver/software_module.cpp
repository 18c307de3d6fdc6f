/*
 * Serves one SoftwareModule element: its Name attribute and collections of its data components and
 * physical names, each built on the same shared root so the tree outlives the module object.
 */
#include "configserver/store_items.h"
#include "configserver/store_object.h"

namespace {

class CSoftwareModule final : public CStoreItem<CSoftwareModule, IIviSoftwareModule> {
 public:
  using CStoreItem::CStoreItem;
  HRESULT get_Name(BSTR* name) override { return GetText(name, L"Name"); }
  HRESULT get_DataComponents(IIviDataComponentCollection** components) override { return GetChildren(components); }
  HRESULT get_PhysicalNames(IIviPhysicalNameCollection** names) override { return GetChildren(names); }
};

}  // namespace

template <>
ComPtr<IIviSoftwareModule> NewStoreItem<IIviSoftwareModule>(StoreNode node) {
  return MakeStoreObject<CSoftwareModule, IIviSoftwareModule>(std::move(node));
}
