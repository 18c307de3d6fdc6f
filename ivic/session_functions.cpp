// The C functions that open and close sessions, and those that pass straight
// through to the session library (lock and error) or read only the status
// texts. Reading or clearing a session's error waits, like every other call,
// while another thread holds the session, so a holder's error stays its own.
#include "ivic/boundary.h"
#include "ivic/session_bridge.h"
#include "ivic/string_out.h"
#include "ivicshared/ivi_session.h"
#include "vqQuobel.h"

extern "C" {

ViStatus vqQuobel_init(ViConstRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset, ViSession* Vi) {
  return IviCBoundary(0, [&] { return IviC_InitWithOptions(ResourceName, IdQuery, Reset, "", Vi); });
}

ViStatus vqQuobel_InitWithOptions(ViConstRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset,
                                  ViConstString OptionString, ViSession* Vi) {
  return IviCBoundary(0, [&] { return IviC_InitWithOptions(ResourceName, IdQuery, Reset, OptionString, Vi); });
}

ViStatus vqQuobel_close(ViSession Vi) {
  // Held to the session's end, so no other call runs while it closes. Its
  // failures leave their texts on session 0, which outlives the session.
  const CSessionHold hold(Vi);
  return IviCBoundary(0, [&] { return IviC_Close(Vi); });
}

ViStatus vqQuobel_LockSession(ViSession Vi, ViBoolean* CallerHasLock) {
  return IviCBoundary(Vi, [&] { return IviSession_Lock(Vi, CallerHasLock); });
}

ViStatus vqQuobel_UnlockSession(ViSession Vi, ViBoolean* CallerHasLock) {
  return IviCBoundary(Vi, [&] { return IviSession_Unlock(Vi, CallerHasLock); });
}

ViStatus vqQuobel_GetError(ViSession Vi, ViStatus* ErrorCode, ViInt32 BufferSize, ViChar Description[]) {
  return IviCSessionCall(Vi, [&] { return IviSession_GetError(Vi, BufferSize, ErrorCode, Description); });
}

ViStatus vqQuobel_ClearError(ViSession Vi) {
  return IviCSessionCall(Vi, [&] { return IviSession_ClearError(Vi); });
}

ViStatus vqQuobel_error_message(ViSession, ViStatus ErrorCode, ViChar ErrorMessage[]) {
  // Reads no session, so a failure here has none to be reported on.
  return IviCBoundary(
      0, [&] { return CopyTextToBuffer(IviC_GetStatusMessage(ErrorCode), ErrorMessage, kFixedBufferSize); });
}

}  // extern "C"
