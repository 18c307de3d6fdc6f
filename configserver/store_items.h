// The objects read from a loaded store, each made for one element of it.
#pragma once

#include <string_view>

#include "configserver/store_element.h"
#include "ivi_config_store.h"

// The element name of each item kind that a collection holds.
template <class Item>
inline constexpr std::wstring_view kStoreElement = L"";
template <>
inline constexpr std::wstring_view kStoreElement<IIviSoftwareModule> = L"SoftwareModule";
template <>
inline constexpr std::wstring_view kStoreElement<IIviDataComponent> = L"DataComponent";
template <>
inline constexpr std::wstring_view kStoreElement<IIviVirtualName> = L"VirtualName";
template <>
inline constexpr std::wstring_view kStoreElement<IIviVirtualRange> = L"VirtualRange";
template <>
inline constexpr std::wstring_view kStoreElement<IIviPhysicalName> = L"PhysicalName";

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
