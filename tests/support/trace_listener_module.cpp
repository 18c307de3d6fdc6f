// A module of trace listeners for the listener tests (trace_listener_module.h).
#include "trace_listener_module.h"

#include <atomic>
#include <new>

#include "platform/dispatch.h"
#include "platform/static_class_factory.h"

// C linkage and default visibility keep the exported names unmangled and visible, so dlsym finds
// them.
#define LISTENER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One block for the loaded module: every listener writes into it, and tests reach it through
// TraceListenerControlBlock.
TraceListenerControl g_control;
constexpr DISPID kOnTraceEvent = 7;

// One class serves all four CLSIDs, with clsid_ choosing the behaviour. refs_ starts at 1 for the
// creator, and objects_alive counts instances until their final Release.
class CListener final : public IDispatch {
 public:
  explicit CListener(const CLSID& clsid) : clsid_(clsid) { ++g_control.objects_alive; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    const bool dispatch = iid == IidOf<IDispatch>() && clsid_ != kPlainObject;
    if (iid != IidOf<IUnknown>() && !dispatch) return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      --g_control.objects_alive;
      delete this;
    }
    return left;
  }

  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    // Only a single name that matches "OnTraceEvent" exactly resolves, and never for
    // kMemberlessListener; a miss reports -1 as its id.
    if (count != 1 || clsid_ == kMemberlessListener || std::wstring_view(names[0]) != L"OnTraceEvent") {
      ids[0] = -1;
      return DISP_E_UNKNOWNNAME;
    }
    ids[0] = kOnTraceEvent;
    return S_OK;
  }

  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*) override {
    if (member != kOnTraceEvent || flags != DISPATCH_METHOD) return DISP_E_MEMBERNOTFOUND;
    if (clsid_ == kFailingListener) {
      ++g_control.failing_calls;
      return DISP_E_EXCEPTION;
    }
    if (params->cArgs != 4) return DISP_E_BADPARAMCOUNT;
    const VARIANT* args = params->rgvarg;  // the last argument first
    // rgvarg holds the arguments last first, so args[3] is the first. The types are stored in call
    // order, and the values are read through the union members the module expects.
    g_control.recorded.push_back({{args[3].vt, args[2].vt, args[1].vt, args[0].vt},
                                  args[3].ulVal,
                                  std::wstring(BstrView(args[2].bstrVal)),
                                  args[1].lVal,
                                  std::wstring(BstrView(args[0].bstrVal))});
    // The hook runs after recording, so a hook that reenters the trace already sees this call in
    // recorded.
    if (g_control.on_event) g_control.on_event(g_control.context);
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  CLSID clsid_;
};

class CListenerFactory final : public CStaticClassFactory {
 public:
  explicit CListenerFactory(const CLSID& clsid) : clsid_(clsid) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* listener = new (std::nothrow) CListener(clsid_);
    if (!listener) return E_OUTOFMEMORY;
    // Together with the Release of the initial reference, this leaves the caller holding the only
    // reference on success; on failure the object is deleted at once.
    const HRESULT hr = listener->QueryInterface(iid, object);
    listener->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  const CLSID& Clsid() const { return clsid_; }

 private:
  CLSID clsid_;
};

}  // namespace

LISTENER_EXPORT TraceListenerControl* TraceListenerControlBlock() { return &g_control; }

LISTENER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  // These are built on the first call and never freed; the loop below matches the requested CLSID
  // against them.
  static CListenerFactory recording(kRecordingListener), failing(kFailingListener),
      memberless(kMemberlessListener), plain(kPlainObject);
  *object = nullptr;
  for (CListenerFactory* factory : {&recording, &failing, &memberless, &plain}) {
    if (factory->Clsid() == clsid) return factory->QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}
