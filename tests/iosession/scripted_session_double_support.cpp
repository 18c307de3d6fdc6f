/*
 * Gives the scripted session fixed answers for the operations CIoSession leaves abstract. The
 * status byte reads zero and the termination character reads '\n'; Clear, UnlockResource,
 * LockResource and SetTerminationCharacter succeed without effect, and LockResource hands back an
 * empty key. The timeout pair keeps one value in memory and appends each call to timeout_calls,
 * while the termination-enable and send-END pairs forward to the scripted low-level I/O.
 */
#include "tests/iosession/scripted_session_double_support.h"

namespace iosession_test {

HRESULT CScriptedSession::ReadStatusByte(SHORT* status_byte) {
  *status_byte = 0;
  return S_OK;
}
HRESULT CScriptedSession::Clear() { return S_OK; }
HRESULT CScriptedSession::SetTimeout(LONG milliseconds) {
  // The logged entry carries the value, so a test can compare an exact sequence such as
  // "GetTimeout", "SetTimeout(500)".
  timeout_calls.push_back("SetTimeout(" + std::to_string(milliseconds) + ")");
  timeout = milliseconds;
  return S_OK;
}
HRESULT CScriptedSession::GetTimeout(LONG* milliseconds) {
  timeout_calls.push_back("GetTimeout");
  *milliseconds = timeout;
  return S_OK;
}
HRESULT CScriptedSession::SetTerminationCharacter(BYTE) { return S_OK; }
HRESULT CScriptedSession::GetTerminationCharacter(BYTE* character) {
  *character = '\n';
  return S_OK;
}
HRESULT CScriptedSession::SetTerminationCharacterEnabled(bool enabled) {
  return io.SetTerminationCharacterEnabled(enabled);
}
HRESULT CScriptedSession::GetTerminationCharacterEnabled(bool* enabled) {
  return io.GetTerminationCharacterEnabled(enabled);
}
HRESULT CScriptedSession::LockResource(LONG, LONG, const std::wstring&, std::wstring* access_key) {
  access_key->clear();
  return S_OK;
}
HRESULT CScriptedSession::UnlockResource() { return S_OK; }
HRESULT CScriptedSession::SetSendEndEnabled(bool enabled) { return io.SetSendEndEnabled(enabled); }
HRESULT CScriptedSession::GetSendEndEnabled(bool* enabled) { return io.GetSendEndEnabled(enabled); }

}  // namespace iosession_test
