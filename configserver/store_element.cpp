/*
 * Implements the lookups on the element tree as linear scans in file order that compare names
 * exactly. It also resolves a node's named reference among the root's direct children.
 */
#include "configserver/store_element.h"

#include "configserver/store_error.h"
#include "ivi_config_store.h"

const std::wstring* StoreElement::Attribute(std::wstring_view attribute) const {
  for (const auto& [attribute_name, value] : attributes) {
    if (attribute_name == attribute) return &value;
  }
  return nullptr;
}

std::vector<const StoreElement*> StoreElement::Children(std::wstring_view element) const {
  std::vector<const StoreElement*> found;
  for (const StoreElement& child : children) {
    if (child.name == element) found.push_back(&child);
  }
  return found;
}

const StoreElement* StoreElement::FindChild(std::wstring_view element, std::wstring_view name) const {
  for (const StoreElement& child : children) {
    const std::wstring* child_name = child.Attribute(L"Name");
    if (child.name == element && child_name && *child_name == name) return &child;
  }
  return nullptr;
}

std::wstring StoreElement::Label() const {
  const std::wstring* own_name = Attribute(L"Name");
  return own_name ? name + L" \"" + *own_name + L"\"" : name;
}

const StoreElement* StoreNode::Referenced(std::wstring_view attribute, std::wstring_view kind) const {
  const std::wstring* name = element->Attribute(attribute);
  // An empty attribute counts as no reference, so Session="" and an absent Session behave alike.
  if (!name || name->empty()) return nullptr;
  if (const StoreElement* found = root->FindChild(kind, *name)) return found;
  // Label names the referring element, so the text reads, for example: DriverSession "S" refers to
  // HardwareAsset "H", which is not in the configuration store.
  throw StoreError(E_IVICONFIG_BAD_REFERENCE, element->Label() + L" refers to " + std::wstring(kind) + L" \"" + *name +
                                                  L"\", which is not in the configuration store.");
}
