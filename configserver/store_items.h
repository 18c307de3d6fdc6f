// The objects read from a loaded store, each made for one element of it.
#pragma once

#include <string_view>

#include "configserver/store_element.h"
#include "ivi_config_store.h"

// The element name of each item kind that a collection holds.
template <class Item>
struct StoreItemKind;
template <>
struct StoreItemKind<IIviSoftwareModule> {
  static constexpr std::wstring_view kElement = L"SoftwareModule";
};
template <>
struct StoreItemKind<IIviDataComponent> {
  static constexpr std::wstring_view kElement = L"DataComponent";
};
template <>
struct StoreItemKind<IIviVirtualName> {
  static constexpr std::wstring_view kElement = L"VirtualName";
};
template <>
struct StoreItemKind<IIviVirtualRange> {
  static constexpr std::wstring_view kElement = L"VirtualRange";
};
template <>
struct StoreItemKind<IIviPhysicalName> {
  static constexpr std::wstring_view kElement = L"PhysicalName";
};

// A new object of kind Item for the element of node.
template <class Item>
ComPtr<Item> NewStoreItem(StoreNode node);
template <>
ComPtr<IIviDriverSession> NewStoreItem<IIviDriverSession>(StoreNode node);
template <>
ComPtr<IIviHardwareAsset> NewStoreItem<IIviHardwareAsset>(StoreNode node);
template <>
ComPtr<IIviSoftwareModule> NewStoreItem<IIviSoftwareModule>(StoreNode node);
template <>
ComPtr<IIviDataComponent> NewStoreItem<IIviDataComponent>(StoreNode node);
template <>
ComPtr<IIviVirtualName> NewStoreItem<IIviVirtualName>(StoreNode node);
template <>
ComPtr<IIviVirtualRange> NewStoreItem<IIviVirtualRange>(StoreNode node);
template <>
ComPtr<IIviPhysicalName> NewStoreItem<IIviPhysicalName>(StoreNode node);

// The items of kind Item below the element of parent.
template <class Item>
ComPtr<IIviCollection<Item>> NewStoreCollection(const StoreNode& parent);
