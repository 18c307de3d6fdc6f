/*
 * COM object plumbing for Quobel. FinalConstruct sets the identity and the error reporter before
 * the construction hook runs, and FinalRelease closes any open session before the release hook and
 * the reporter reset. QueryInterface hands out the interface faces.
 */
#include "driver/quobel.h"

#include "iosession/i_io_session.h"

HRESULT Quobel::FinalConstruct() {
  return CatchAsHResult([&] {
    identity_ = QuobelDriverInfo();
    // The reporter is given this object as its call-context provider.
    reporter_ = std::make_unique<CQuobelErrorReporter>(CLSID_Quobel, static_cast<ICallContextProvider*>(this));
    return OnFinalConstruct();
  });
}

void Quobel::FinalRelease() {
  // An object released without Close still lets go of its connection.
  CloseIoSession();
  OnFinalRelease();
  // The reporter is reset last, so OnFinalRelease can still report errors.
  reporter_.reset();
}

HRESULT Quobel::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown and IIviDriver share the IQuobel pointer, keeping one COM identity.
  if (iid == IidOf<IUnknown>() || iid == IidOf<IQuobel>() || iid == IidOf<IIviDriver>()) {
    *object = static_cast<IQuobel*>(this);
  } else if (iid == IidOf<ISupportErrorInfo>()) {
    *object = static_cast<ISupportErrorInfo*>(this);
  } else if (iid == IidOf<IProvideClassInfo>() || iid == IidOf<IProvideClassInfo2>()) {
    *object = static_cast<IProvideClassInfo2*>(this);
  } else if (iid == IidOf<IIviDriverOperation>()) {
    *object = static_cast<IIviDriverOperation*>(this);
  } else if (iid == IidOf<IIviDriverIdentity>() || iid == IidOf<IIviComponentIdentity>()) {
    *object = static_cast<IIviDriverIdentity*>(this);
  } else if (iid == IidOf<IIviDriverUtility>()) {
    *object = static_cast<IIviDriverUtility*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT Quobel::InitializeIo() {
  // A simulated object has no session to configure.
  if (IsSimulating()) return S_OK;
  GetIoSession()->SetReadTerminator(L"\r\n");
  return GetIoSession()->SetTimeout(4000);
}

const CChildNodeClass* const* Quobel::GetChildNodeClasses() {
  // A null-terminated list with no entries, meaning no child nodes.
  static const CChildNodeClass* const kNone[] = {nullptr};
  return kNone;
}

// IUnknown and ISupportErrorInfo are not in the list, so they give false.
bool SupportsErrorInfo(REFIID iid) {
  for (const IID* supported : {&IProvideClassInfo::kIid, &IProvideClassInfo2::kIid, &IQuobel::kIid,
                               &IIviDriver::kIid, &IIviDriverOperation::kIid, &IIviDriverIdentity::kIid,
                               &IIviComponentIdentity::kIid, &IIviDriverUtility::kIid}) {
    if (iid == *supported) return true;
  }
  return false;
}
