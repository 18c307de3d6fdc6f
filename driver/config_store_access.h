// Reading the IVI Configuration Store through its interfaces. Every call goes
// through CheckStoreCall: a failure throws ConfigServerFailure with the
// store's HRESULT, which the driver's store steps catch and return unreported.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ivi_config_store.h"
#include "platform/bstr.h"
#include "platform/unknown.h"

struct ConfigServerFailure {
  HRESULT hr;
};

inline void CheckStoreCall(HRESULT hr) {
  if (FAILED(hr)) throw ConfigServerFailure{hr};
}

// A collection or item that a successful call must have given.
template <class T>
T* RequireStoreObject(T* object) {
  if (!object) throw ConfigServerFailure{E_POINTER};
  return object;
}

// A property of a store object.
template <class I, class T>
T ReadStoreValue(I* object, HRESULT (I::*getter)(T*)) {
  T value{};
  CheckStoreCall((object->*getter)(&value));
  return value;
}

template <class I>
std::wstring ReadStoreText(I* object, HRESULT (I::*getter)(BSTR*)) {
  CBstr text;
  CheckStoreCall((object->*getter)(&text));
  return text.Str();
}

// An object property (a collection, a referenced item); null when the store
// gives none.
template <class I, class Out>
ComPtr<Out> ReadStoreObject(I* object, HRESULT (I::*getter)(Out**)) {
  ComPtr<Out> out;
  CheckStoreCall((object->*getter)(out.ReleaseAndGetAddressOf()));
  return out;
}

// Another interface of a store object.
template <class Out, class I>
ComPtr<Out> QueryStoreInterface(I* object) {
  ComPtr<Out> out;
  CheckStoreCall(object->QueryInterface(IidOf<Out>(), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf())));
  return out;
}

// The item of that name (compared exactly by the store).
template <class Item>
ComPtr<Item> StoreItemNamed(IIviCollection<Item>* collection, std::wstring_view name) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_BSTR;
  index.bstrVal = SysAllocStringLen(name.data(), static_cast<ULONG>(name.size()));
  ComPtr<Item> item;
  const HRESULT hr = RequireStoreObject(collection)->get_Item(index, item.ReleaseAndGetAddressOf());
  VariantClear(&index);
  CheckStoreCall(hr);
  RequireStoreObject(item.Get());
  return item;
}

// Visits every item by position from 1, reading the count again before each
// step.
template <class Item, class Visit>
void ForEachStoreItem(IIviCollection<Item>* collection, Visit visit) {
  RequireStoreObject(collection);
  // Counted in 64 bits: a count of INT32_MAX must not wrap the position.
  for (int64_t position = 1; position <= ReadStoreValue(collection, &IIviCollection<Item>::get_Count); ++position) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = static_cast<LONG>(position);
    ComPtr<Item> item;
    CheckStoreCall(collection->get_Item(index, item.ReleaseAndGetAddressOf()));
    visit(RequireStoreObject(item.Get()));
  }
}
