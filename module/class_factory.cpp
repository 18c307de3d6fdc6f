/*
 * Serves the module's one class object. CreateInstance builds a Quobel either on its own, handing
 * back the interface asked for, or inside an outer object, handing back the non-delegating
 * unknown. LockServer forwards to the module's lock count, which DllCanUnloadNow reads.
 */
#include "module/class_factory.h"

#include "driver/quobel_aggregate.h"
#include "module/module_lock.h"
#include "platform/static_class_factory.h"

namespace {

HRESULT CreatePlain(REFIID iid, void** object) {
  CModuleObject<Quobel>* created = nullptr;
  RETURN_IF_FAILED(Quobel::CreateInstanceOf(&created));
  const HRESULT hr = created->QueryInterface(iid, object);
  // Drops the creation's reference, so the caller is left holding only what QueryInterface handed
  // out.
  created->Release();
  return hr;
}

// The outer object receives the non-delegating unknown with the one
// reference that creation made.
HRESULT CreateAggregated(IUnknown* outer, void** object) {
  CModuleObject<CAggregatedQuobel>* created = nullptr;
  RETURN_IF_FAILED(Quobel::CreateInstanceOf(&created));
  created->SetOuter(outer);
  *object = created->NonDelegatingUnknown();
  return S_OK;
}

class CQuobelClassFactory final : public CStaticClassFactory {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!outer) return CreatePlain(iid, object);
    // COM lets an aggregated object be asked only for IUnknown, since the outer object must
    // receive the non-delegating unknown.
    if (iid != IidOf<IUnknown>()) return CLASS_E_NOAGGREGATION;
    return CreateAggregated(outer, object);
  }
  HRESULT LockServer(BOOL lock) override { return LockModuleForServer(lock != 0); }
};

}  // namespace

IClassFactory* QuobelClassFactory() {
  // A function-local static, so the factory is built on first use and shared by every
  // DllGetClassObject call.
  static CQuobelClassFactory factory;
  return &factory;
}
