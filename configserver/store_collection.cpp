/*
 * One collection template serves every item kind. At construction it snapshots the parent's
 * children that have the item's element name. get_Count and get_Item then work on that list, or
 * search the parent by name. The root pointer it holds keeps parent_, the listed element pointers
 * and every item it creates valid.
 */
#include <string>
#include <vector>

#include "configserver/store_items.h"
#include "configserver/store_object.h"

namespace {

template <class Item>
class CStoreCollection final : public CStoreObject<CStoreCollection<Item>, IIviCollection<Item>> {
 public:
  explicit CStoreCollection(const StoreNode& parent)
      : root_(parent.root), parent_(parent.element), items_(parent_->Children(kElement)) {}

  HRESULT get_Count(LONG* count) override {
    return this->Get(count, [&] { return static_cast<LONG>(items_.size()); });
  }

  HRESULT get_Item(VARIANT index, Item** item) override {
    return this->Get(item, [&] { return NewStoreItem<Item>(StoreNode{root_, &Select(index)}); });
  }

 private:
  const StoreElement& Select(const VARIANT& index) const {
    // A BSTR index always means a name, even text like "2". ByName uses FindChild, so names
    // compare exactly and the first match wins.
    if (index.vt == VT_BSTR) return ByName(BstrView(index.bstrVal));
    CVariant position;
    // Any other variant that converts to a 32-bit integer, such as a short or a double, selects by
    // position.
    if (FAILED(VariantChangeType(&position, &index, 0, VT_I4))) {
      throw StoreError(E_INVALIDARG, L"An item is chosen by its name or its position.");
    }
    // Positions are 1-based: with three items, 1 picks items_[0] and 3 picks items_[2], while 0 or
    // 4 fail with not-found.
    if (position.lVal < 1 || static_cast<size_t>(position.lVal) > items_.size()) {
      throw StoreError(E_IVICONFIG_NOT_FOUND,
                       L"No " + std::wstring(kElement) + L" is at position " + std::to_wstring(position.lVal) + L".");
    }
    return *items_[static_cast<size_t>(position.lVal) - 1];
  }

  const StoreElement& ByName(std::wstring_view name) const {
    if (const StoreElement* found = parent_->FindChild(kElement, name)) return *found;
    throw StoreError(E_IVICONFIG_NOT_FOUND, L"No " + std::wstring(kElement) + L" named \"" + std::wstring(name) +
                                                L"\" is in the configuration store.");
  }

  static constexpr std::wstring_view kElement = kStoreElement<Item>;
  std::shared_ptr<const StoreElement> root_;
  const StoreElement* parent_;
  std::vector<const StoreElement*> items_;
};

}  // namespace

template <class Item>
ComPtr<IIviCollection<Item>> NewStoreCollection(const StoreNode& parent) {
  return MakeStoreObject<CStoreCollection<Item>, IIviCollection<Item>>(parent);
}

template ComPtr<IIviSoftwareModuleCollection> NewStoreCollection(const StoreNode&);
template ComPtr<IIviDataComponentCollection> NewStoreCollection(const StoreNode&);
template ComPtr<IIviVirtualNameCollection> NewStoreCollection(const StoreNode&);
template ComPtr<IIviVirtualRangeCollection> NewStoreCollection(const StoreNode&);
template ComPtr<IIviPhysicalNameCollection> NewStoreCollection(const StoreNode&);
