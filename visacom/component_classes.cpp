/*
 * Maps each class identifier of the component to its creation function and registration names, and
 * hands out one static class factory per class. GetComponentClassObject finds the factory that
 * serves the identifier and queries it for the asked interface. That factory's CreateInstance
 * refuses aggregation and runs the class's creation inside CatchAsHResult.
 */
#include "visacom/component_classes.h"

#include "platform/catch_as_hresult.h"
#include "platform/static_class_factory.h"
#include "visacom/formatted_io488.h"
#include "visacom/resource_manager.h"

namespace visacom {
namespace {

// Both resource manager identifiers create the same kind of object; only their names differ.
constexpr ComponentClass kClasses[] = {
    {&CLSID_VisaResourceManager, &CResourceManager::CreateInstance, L"vqVisaCom.ResourceManager.1",
     L"vqVisaCom.ResourceManager", L"vqVisaCom Resource Manager"},
    {&CLSID_VisaGlobalResourceManager, &CResourceManager::CreateInstance, L"vqVisaCom.GlobalResourceManager.1",
     L"vqVisaCom.GlobalResourceManager", L"vqVisaCom Global Resource Manager"},
    {&CLSID_VisaFormattedIO488, &CFormattedIO488::CreateInstance, L"vqVisaCom.FormattedIO488.1",
     L"vqVisaCom.FormattedIO488", L"vqVisaCom FormattedIO488"},
};

// One factory per class; objects are never aggregated.
class CComponentClassFactory final : public CStaticClassFactory {
 public:
  explicit CComponentClassFactory(const ComponentClass* component_class) : class_(component_class) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    // The out pointer is cleared before the aggregation check, so every later failure leaves it
    // null.
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return CatchAsHResult([&] { return class_->create(iid, object); });
  }
  HRESULT LockServer(BOOL lock) override { return LockComponentServer(lock != 0); }
  bool Serves(REFCLSID clsid) const { return *class_->clsid == clsid; }

 private:
  const ComponentClass* class_;
};

}  // namespace

std::span<const ComponentClass> ComponentClasses() { return kClasses; }

HRESULT GetComponentClassObject(REFCLSID clsid, REFIID iid, void** object) {
  // The factories are made once, on the first call, one per entry of kClasses; a class added to
  // kClasses also needs a factory here, or no identifier of it is ever served.
  static CComponentClassFactory factories[] = {CComponentClassFactory(&kClasses[0]),
                                               CComponentClassFactory(&kClasses[1]),
                                               CComponentClassFactory(&kClasses[2])};
  if (!object) return E_POINTER;
  *object = nullptr;
  for (CComponentClassFactory& factory : factories) {
    if (factory.Serves(clsid)) return factory.QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace visacom
