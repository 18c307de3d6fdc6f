#include "iosession/timeout_scope.h"

#include "iosession/i_io_session.h"

void CTimeoutScope::Apply(LONG timeout) {
  if (FAILED(session_.GetTimeout(&saved_))) return;
  // A refused timeout is not the operation's failure: it runs with whatever the session has.
  static_cast<void>(session_.SetTimeout(timeout));
  restore_ = true;
}

void CTimeoutScope::Restore() { static_cast<void>(session_.SetTimeout(saved_)); }
