// The polling rule of the session: a plain-named operation is its NoPoll form
// followed by the instrument status poll.
#pragma once

#include "iosession/i_io_session.h"
#include "iosession/io_session_forms.h"
#include "platform/com_types.h"

// Finishes a polling form whose NoPoll form returned `no_poll_result`. A
// failure is returned as it is and nothing polls. S_MORE_DATA (the read left
// bytes of the reply unread) is returned as it is too: a poll in the middle of
// a reply would take the rest of it for the status answer. After any other
// success the session's PollInstrumentStatus runs when `poll` is true (the
// form's flush or flush_to_end flag, or true for forms without one) and its
// result replaces the NoPoll form's.
inline HRESULT PollAfter(HRESULT no_poll_result, bool poll, IIoSession& session) {
  if (FAILED(no_poll_result) || !poll || no_poll_result == S_MORE_DATA) return no_poll_result;
  return session.PollInstrumentStatus();
}

// Inside a class that derives from IIoSession, defines every polling form of
// the listed families over the class's NoPoll forms:
//   VQ_IOSESSION_POLLED_FAMILIES(VQ_DEFINE_POLLING_FAMILY)
//   VQ_LOW_LEVEL_IO_POLLED_FAMILIES(VQ_DEFINE_POLLING_FAMILY)  // when it is an ILowLevelIo too
#define VQ_DEFINE_POLLING_FORM(Name, Params, Args, PollWhen) \
  HRESULT Name Params override { return PollAfter(Name##NoPoll Args, PollWhen, *this); }
#define VQ_DEFINE_POLLING_FAMILY(Family, Forms) Forms(VQ_DEFINE_POLLING_FORM, Family)
