#include "iosession/timeout_scope.h"

#include "iosession/i_io_session.h"

CTimeoutScope::CTimeoutScope(IIoSession& session, LONG timeout) : session_(session) {
  if (timeout <= kKeepTimeout) return;
  if (FAILED(session_.GetTimeout(&saved_))) return;
  // A refused timeout is not the operation's failure: it runs with whatever the session has.
  static_cast<void>(session_.SetTimeout(timeout));
  restore_ = true;
}

CTimeoutScope::~CTimeoutScope() {
  if (restore_) static_cast<void>(session_.SetTimeout(saved_));
}
