// The bridge from an IVI-C session to its driver object. Each session owns
// one object of the class Quobel, registered in the process's global
// interface table; the registration cookie is the session's data word and
// holds the only lasting reference. Calls fetch the object by that cookie.
// The C functions hold the session lock for their whole call (CSessionHold,
// ivic/session_hold.h), the fetch, the COM member and the error it leaves,
// so calls of several threads on one session run one after the other, and a
// call never meets a session half closed: it runs before the close, or finds
// the handle invalid after it.
#pragma once

#include "platform/unknown.h"
#include "quobel_interfaces.h"
#include "vqQuobel.h"

// The session's object as IUnknown (*out is null on failure). A status of
// the session library (an invalid handle, for example) is returned as it is.
ViStatus IviC_GetDriverFromSession(ViSession vi, IUnknown** out);

// As IviC_GetDriverFromSession, except that session 0 gets a new,
// uninitialised object, so identity questions can be answered without one.
ViStatus IviC_GetDriverUnknown(ViSession vi, IUnknown** out);

// Fetches the object (any_session: through IviC_GetDriverUnknown) and asks it
// for iid; the query's HRESULT is mapped for vi.
ViStatus IviC_QueryDriver(ViSession vi, bool any_session, REFIID iid, void** out);

template <class I>
ViStatus IviC_GetInterface(ViSession vi, ComPtr<I>* out) {
  return IviC_QueryDriver(vi, false, IidOf<I>(), reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
}
inline ViStatus IviC_GetQuobelInterface(ViSession vi, ComPtr<IQuobel>* out) { return IviC_GetInterface(vi, out); }
inline ViStatus IviC_GetDriverOperation(ViSession vi, ComPtr<IIviDriverOperation>* out) {
  return IviC_GetInterface(vi, out);
}
inline ViStatus IviC_GetDriverIdentity(ViSession vi, ComPtr<IIviDriverIdentity>* out) {
  return IviC_GetInterface(vi, out);
}
inline ViStatus IviC_GetDriverUtility(ViSession vi, ComPtr<IIviDriverUtility>* out) {
  return IviC_GetInterface(vi, out);
}
// IIviDriverIdentity of the session's object, or of a new object for session 0.
inline ViStatus IviC_GetDriverIdentityAnySession(ViSession vi, ComPtr<IIviDriverIdentity>* out) {
  return IviC_QueryDriver(vi, true, IidOf<IIviDriverIdentity>(),
                          reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
}

// Makes a session for an initialised driver and registers the driver under
// it. On failure nothing made here is left: *vi is 0 and the failure's text
// is the error of session 0.
ViStatus IviC_CreateSession(IIviDriver* driver, ViSession* vi);

// Revokes the session's registration and disposes of the session, whatever
// failed before; returns the first failure.
ViStatus IviC_ReleaseSession(ViSession vi);

// The bodies of init/InitWithOptions and close.
ViStatus IviC_InitWithOptions(ViConstString resource, ViBoolean id_query, ViBoolean reset, ViConstString options,
                              ViSession* vi);
ViStatus IviC_Close(ViSession vi);
