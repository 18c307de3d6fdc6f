// Opening and closing IVI-C sessions: the driver object is made through COM
// object creation (the class must be registered), initialised, and reachable
// afterwards only through its registration in the global interface table.
#include <string>

#include "ivic/com_apartment.h"
#include "ivic/com_calls.h"
#include "ivic/interface_table.h"
#include "ivic/session_bridge.h"
#include "ivic/status_map.h"
#include "ivicshared/ivi_session.h"
#include "platform/com_runtime.h"
#include "platform/text_encoding.h"

namespace {

constexpr ViStatus kCannotRecover = VQQUOBEL_ERROR_CANNOT_RECOVER;

// A narrow input text as a BSTR; null stays null.
CBstr ToBstr(ViConstString text) {
  CBstr out;
  if (text) out = CBstr(NarrowToWide(text));
  return out;
}

}  // namespace

// Every step made so far is undone on failure; the text goes to session 0,
// since no session remains.
ViStatus IviC_CreateSession(IIviDriver* driver, ViSession* vi) {
  *vi = 0;
  ViSession session = 0;
  if (const ViStatus status = IviSession_New(&session)) return IviC_SetErrorFromStatus(0, status);
  ComPtr<IGlobalInterfaceTable> table;
  DWORD cookie = 0;
  ViStatus status = 0;
  if (FAILED(IviC_GetInterfaceTable(&table))) {
    status = IviC_SetErrorText(0, kCannotRecover, L"Could not access global interface table.");
  } else if (FAILED(table->RegisterInterfaceInGlobal(driver, IidOf<IUnknown>(), &cookie))) {
    status =
        IviC_SetErrorText(0, kCannotRecover, L"Could not register IVI-COM driver pointer in global interface table.");
  } else if ((status = IviSession_SetDataPtr(session, cookie)) != 0) {
    table->RevokeInterfaceFromGlobal(cookie);
    IviC_SetErrorFromStatus(0, status);
  }
  if (status != 0) {
    IviSession_Dispose(session);
    return status;
  }
  *vi = session;
  return 0;
}

ViStatus IviC_ReleaseSession(ViSession vi) {
  ViUInt32 cookie = 0;
  if (const ViStatus status = IviSession_GetDataPtr(vi, &cookie)) return status;
  // The session ends here, so texts of failures go to session 0.
  ViStatus status = 0;
  ComPtr<IGlobalInterfaceTable> table;
  if (FAILED(IviC_GetInterfaceTable(&table))) {
    status = IviC_SetErrorText(0, kCannotRecover, L"Could not access global interface table.");
  } else if (FAILED(table->RevokeInterfaceFromGlobal(cookie))) {
    status =
        IviC_SetErrorText(0, kCannotRecover, L"Could not remove IVI-COM driver pointer from global interface table.");
  }
  const ViStatus disposed = IviSession_Dispose(vi);
  return status != 0 ? status : disposed;
}

ViStatus IviC_InitWithOptions(ViConstString resource, ViBoolean id_query, ViBoolean reset, ViConstString options,
                              ViSession* vi) {
  if (!vi) return IviC_SetErrorText(0, VQQUOBEL_ERROR_NULL_POINTER, L"");
  *vi = 0;
  if (FAILED(IviC_EnsureComInitialized())) return IviC_SetErrorText(0, kStatusUnmapped, L"");
  ComPtr<IUnknown> object;
  ComPtr<IIviDriver> driver;
  if (FAILED(CoCreateInstance(CLSID_Quobel, nullptr, CLSCTX_ALL, IidOf<IUnknown>(),
                              reinterpret_cast<void**>(object.ReleaseAndGetAddressOf()))) ||
      FAILED(object.As(&driver))) {
    return IviC_SetErrorText(0, kStatusUnmapped, L"");
  }
  const CBstr resource_text = ToBstr(resource);
  const CBstr option_text = ToBstr(options);
  const HRESULT initialized = driver->Initialize(resource_text.Get(), ToComValue<VARIANT_BOOL>(id_query),
                                                 ToComValue<VARIANT_BOOL>(reset), option_text.Get());
  if (FAILED(initialized)) return IviC_StatusFromHResult(0, initialized);
  ViSession session = 0;
  if (const ViStatus status = IviC_CreateSession(driver.Get(), &session)) {
    // No session can reach the driver, so it does not stay connected either.
    driver->Close();
    return status;
  }
  *vi = session;
  return IviC_StatusFromHResult(session, initialized);
}

ViStatus IviC_Close(ViSession vi) {
  ComPtr<IUnknown> object;
  if (const ViStatus status = IviC_GetDriverFromSession(vi, object.ReleaseAndGetAddressOf())) return status;
  // The session is gone once this returns: a failing Close leaves its text on
  // session 0, where the caller can still read it.
  ComPtr<IIviDriver> driver;
  HRESULT hr = object.As(&driver);
  if (SUCCEEDED(hr)) hr = driver->Close();
  const ViStatus closed = IviC_StatusFromHResult(0, hr);
  const ViStatus released = IviC_ReleaseSession(vi);
  return closed != 0 ? closed : released;
}
