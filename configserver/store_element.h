// A loaded store file: the tree of its elements with their attributes, text
// decoded to wide characters. It never changes once loaded; the store and
// every object read from it share it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct StoreElement {
  std::wstring name;
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  std::vector<StoreElement> children;

  // The value of an attribute; null when the element does not have it.
  const std::wstring* Attribute(std::wstring_view attribute) const;
  // The child elements of that element name, in the order of the file.
  std::vector<const StoreElement*> Children(std::wstring_view element) const;
  // The first child of that element name whose Name is name (compared exactly).
  const StoreElement* FindChild(std::wstring_view element, std::wstring_view name) const;
  // The element as error texts name it: DriverSession "S", or VirtualRange.
  std::wstring Label() const;
};

// One element of a loaded store, which keeps the whole store alive.
struct StoreNode {
  std::shared_ptr<const StoreElement> root;
  const StoreElement* element = nullptr;

  // The element of that kind, among the store's top-level ones, that the
  // attribute names by its Name; null when the attribute is missing or empty.
  // Throws StoreError with E_IVICONFIG_BAD_REFERENCE when the store lacks it.
  const StoreElement* Referenced(std::wstring_view attribute, std::wstring_view kind) const;
};
