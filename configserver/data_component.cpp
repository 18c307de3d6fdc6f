/*
 * Backs every data component with one class that carries the string, integer, real, boolean and
 * structure interfaces. Each value getter reads the Value attribute converted to its own type.
 * Answers matches the Type attribute, ignoring case, against the type name of the asked interface.
 */
#include <string>

#include "configserver/store_items.h"
#include "configserver/store_object.h"
#include "platform/case_fold.h"

namespace {

// One object serves every type; it answers only the typed interface that its
// Type names.
class CDataComponent final : public CStoreItem<CDataComponent, IIviDataComponent, IIviString, IIviInteger, IIviReal,
                                               IIviBoolean, IIviStructure> {
 public:
  using CStoreItem::CStoreItem;

  HRESULT get_Name(BSTR* name) override { return GetText(name, L"Name"); }
  HRESULT get_Type(BSTR* type) override { return GetText(type, L"Type"); }

  HRESULT get_Value(BSTR* value) override { return GetValue<IIviString, std::wstring>(value); }
  HRESULT get_Value(LONG* value) override { return GetValue<IIviInteger, LONG>(value); }
  HRESULT get_Value(double* value) override { return GetValue<IIviReal, double>(value); }
  HRESULT get_Value(VARIANT_BOOL* value) override {
    // Read<bool> gives a C++ bool, and ToVariantBool turns it into the VARIANT_BOOL that the
    // interface returns.
    return Get<IIviBoolean>(value, [&] { return ToVariantBool(Read<bool>(L"Value")); });
  }
  HRESULT get_DataComponents(IIviDataComponentCollection** components) override {
    return GetChildren<IIviStructure>(components);
  }

  // An element with no Type attribute answers false. Type "integer" matches IIviInteger because
  // the comparison ignores case.
  bool Answers(REFIID iid) const {
    const std::wstring* type = Element().Attribute(L"Type");
    return type && EqualsIgnoreCase(*type, TypeOf(iid));
  }

 private:
  template <class Interface, class T, class Out>
  HRESULT GetValue(Out* value) {
    return Get<Interface>(value, [&] { return Read<T>(L"Value"); });
  }

  static std::wstring_view TypeOf(REFIID iid) {
    if (iid == IidOf<IIviString>()) return L"String";
    if (iid == IidOf<IIviInteger>()) return L"Integer";
    if (iid == IidOf<IIviReal>()) return L"Real";
    if (iid == IidOf<IIviBoolean>()) return L"Boolean";
    // Every iid other than the four value interfaces maps here, not only IIviStructure's.
    return L"Structure";
  }
};

}  // namespace

template <>
ComPtr<IIviDataComponent> NewStoreItem<IIviDataComponent>(StoreNode node) {
  return MakeStoreObject<CDataComponent, IIviDataComponent>(std::move(node));
}
