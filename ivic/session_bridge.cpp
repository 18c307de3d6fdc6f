#include "ivic/session_bridge.h"

#include "ivic/com_apartment.h"
#include "ivic/interface_table.h"
#include "ivic/status_map.h"
#include "ivicshared/ivi_session.h"
#include "platform/com_runtime.h"

namespace {

constexpr ViStatus kCannotRecover = VQQUOBEL_ERROR_CANNOT_RECOVER;

// Runs get(table, cookie) for the session's registration (session 0 has
// none). The C function that calls holds the session (CSessionHold).
template <class Get>
ViStatus WithRegistration(ViSession vi, Get&& get) {
  if (FAILED(IviC_EnsureComInitialized())) return IviC_SetErrorText(vi, kCannotRecover, L"Could not initialize COM.");
  ViUInt32 cookie = 0;
  if (const ViStatus status = IviSession_GetDataPtr(vi, &cookie)) return status;
  ComPtr<IGlobalInterfaceTable> table;
  if (FAILED(IviC_GetInterfaceTable(&table))) {
    return IviC_SetErrorText(vi, kCannotRecover, L"Could not access global interface table.");
  }
  return get(table.Get(), cookie);
}

}  // namespace

ViStatus IviC_GetDriverFromSession(ViSession vi, IUnknown** out) {
  *out = nullptr;
  return WithRegistration(vi, [&](IGlobalInterfaceTable* table, DWORD cookie) -> ViStatus {
    if (SUCCEEDED(table->GetInterfaceFromGlobal(cookie, IidOf<IUnknown>(), reinterpret_cast<void**>(out)))) return 0;
    *out = nullptr;
    return IviC_SetErrorText(vi, kCannotRecover,
                             L"Could not retrieve pointer to IVI-COM driver from global interface table.");
  });
}

ViStatus IviC_GetDriverUnknown(ViSession vi, IUnknown** out) {
  if (vi != 0) return IviC_GetDriverFromSession(vi, out);
  *out = nullptr;
  if (FAILED(IviC_EnsureComInitialized()) ||
      FAILED(CoCreateInstance(CLSID_Quobel, nullptr, CLSCTX_ALL, IidOf<IUnknown>(), reinterpret_cast<void**>(out)))) {
    *out = nullptr;
    return IviC_SetErrorText(0, kStatusUnmapped, L"");
  }
  return 0;
}

ViStatus IviC_QueryDriver(ViSession vi, bool any_session, REFIID iid, void** out) {
  *out = nullptr;
  if (vi != 0) {
    // The object answers every interface asked for here, so one lookup in the
    // table serves both the fetch and the query. When it does not, the steps
    // below run one by one and report what failed.
    bool answered = false;
    const ViStatus status = WithRegistration(vi, [&](IGlobalInterfaceTable* table, DWORD cookie) {
      answered = SUCCEEDED(table->GetInterfaceFromGlobal(cookie, iid, out));
      return 0;
    });
    if (status != 0 || answered) return status;
    *out = nullptr;
  }
  ComPtr<IUnknown> unknown;
  const ViStatus status = any_session ? IviC_GetDriverUnknown(vi, unknown.ReleaseAndGetAddressOf())
                                      : IviC_GetDriverFromSession(vi, unknown.ReleaseAndGetAddressOf());
  if (status != 0) return status;
  const HRESULT hr = unknown->QueryInterface(iid, out);
  if (FAILED(hr)) *out = nullptr;
  return IviC_StatusFromHResult(vi, hr);
}
