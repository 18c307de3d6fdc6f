/*
 * Lists every class registered under CATID_TraceListener through the component categories manager,
 * creates one object of each in batches of 64 and keeps those that expose IDispatch. Fire then
 * calls OnTraceEvent by name on each kept object with four arguments. The list is cleared first
 * and replaced only once the whole listing succeeds, so a failed listing leaves it empty.
 */
#include "trace/trace_listeners.h"

#include "platform/com_runtime.h"
#include "trace_listener.h"

namespace {

constexpr ULONG kBatch = 64;
constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

HRESULT ListenerClasses(ComPtr<IEnumCLSID>* classes) {
  ComPtr<ICatInformation> categories;
  RETURN_IF_FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, kServerKinds,
                                    IidOf<ICatInformation>(),
                                    reinterpret_cast<void**>(categories.ReleaseAndGetAddressOf())));
  // One category implemented and none required.
  return categories->EnumClassesOfCategories(1, &CATID_TraceListener, 0, nullptr,
                                             classes->ReleaseAndGetAddressOf());
}

ComPtr<IDispatch> CreateListener(const CLSID& clsid) {
  ComPtr<IUnknown> object;
  ComPtr<IDispatch> listener;
  if (SUCCEEDED(CoCreateInstance(clsid, nullptr, kServerKinds, IidOf<IUnknown>(),
                                 reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())))) {
    // A failed query leaves `listener` null, so the caller drops that class.
    object.As(&listener);
  }
  return listener;
}

}  // namespace

HRESULT CTraceListeners::CreateFromCategory() {
  listeners_.clear();
  ComPtr<IEnumCLSID> classes;
  RETURN_IF_FAILED(ListenerClasses(&classes));
  std::vector<ComPtr<IDispatch>> created;
  CLSID batch[kBatch];
  while (true) {
    ULONG fetched = 0;
    const HRESULT hr = classes->Next(kBatch, batch, &fetched);
    if (FAILED(hr)) return hr;
    // The `i < kBatch` test keeps an enumerator that reports too many from reading past the array.
    for (ULONG i = 0; i < fetched && i < kBatch; ++i) {
      if (ComPtr<IDispatch> listener = CreateListener(batch[i])) created.push_back(std::move(listener));
    }
    // Next returns S_FALSE when it fetches fewer than asked. With 70 classes, the first call gives
    // 64 with S_OK and the second gives 6 with S_FALSE, so the loop ends.
    if (hr != S_OK) break;
  }
  listeners_ = std::move(created);
  return S_OK;
}

void CTraceListeners::Fire(uint32_t process_id, std::wstring_view identifier, LONG kind,
                           std::wstring_view record) const {
  // A copy: a listener that starts tracing again replaces the list meanwhile.
  const std::vector<ComPtr<IDispatch>> listeners = listeners_;
  CBstr identifier_text(identifier);
  CBstr record_text(record);
  VARIANT arguments[4] = {};  // the last argument first
  arguments[0].vt = VT_BSTR;
  arguments[0].bstrVal = record_text.Get();
  arguments[1].vt = VT_I4;
  arguments[1].lVal = kind;
  arguments[2].vt = VT_BSTR;
  arguments[2].bstrVal = identifier_text.Get();
  arguments[3].vt = VT_UI4;
  arguments[3].ulVal = process_id;
  for (const ComPtr<IDispatch>& listener : listeners) {
    wchar_t name[] = L"OnTraceEvent";
    LPOLESTR names[] = {name};
    DISPID member = 0;
    // Each listener is asked for its own DISPID, since classes may differ.
    if (FAILED(listener->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member))) continue;
    DISPPARAMS parameters{arguments, nullptr, 4, 0};
    // The call's result is ignored, and no named arguments are passed.
    listener->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr);
  }
}
