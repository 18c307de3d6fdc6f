// CTimeoutScope: applies the trailing timeout argument of a session operation
// for the operation's lifetime.
//
// kKeepTimeout (-2) and every value below it leave the session's timeout alone:
// neither GetTimeout nor SetTimeout is called. For -1 and above the current
// timeout is read; only when that succeeds is the argument set (its result
// ignored) and the saved value set back when the scope ends by any path,
// exception included (its result ignored too). When GetTimeout fails nothing
// is set and nothing restored: the operation runs with the current timeout.
// -1 is handed to SetTimeout like any other value.
//
// REQUIRES: the session outlives the scope; its SetTimeout does not throw.
#pragma once

#include "contracts/keep_timeout.h"
#include "platform/com_types.h"

struct IIoSession;

class CTimeoutScope {
 public:
  // The keep value, which most operations pass, costs no call.
  CTimeoutScope(IIoSession& session, LONG timeout) : session_(session) {
    if (timeout > kKeepTimeout) Apply(timeout);
  }
  ~CTimeoutScope() {
    if (restore_) Restore();
  }
  CTimeoutScope(const CTimeoutScope&) = delete;
  CTimeoutScope& operator=(const CTimeoutScope&) = delete;

 private:
  void Apply(LONG timeout);
  void Restore();

  IIoSession& session_;
  LONG saved_ = 0;
  bool restore_ = false;
};
