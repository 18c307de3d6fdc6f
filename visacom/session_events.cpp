// IEventManager of the session: the event state machine and the queue length.
#include "visacom/session_frame.h"

namespace visacom {

HRESULT CSession::get_MaximumQueueLength(LONG* length) {
  // The queue length is an ordinary attribute: read from numbers_ and written through
  // WriteAttribute, which applies it to the channel before storing it.
  return GetNumber(IidOf<IEventManager>(), VISA_ATTR_MAX_QUEUE_LENGTH, length);
}

HRESULT CSession::put_MaximumQueueLength(LONG length) {
  return PutNumber(IidOf<IEventManager>(), VISA_ATTR_MAX_QUEUE_LENGTH, VT_I4, length);
}

// The custom event type is not used; event state lives in events_ and is changed only under the
// session's mutex.
HRESULT CSession::EnableEvent(LONG event_type, LONG mechanism, LONG /*custom_event_type*/) {
  return Run(IidOf<IEventManager>(), [&](Hold&) { return events_.Enable(event_type, mechanism); });
}

HRESULT CSession::DisableEvent(LONG event_type, LONG mechanism, LONG /*custom_event_type*/) {
  return Run(IidOf<IEventManager>(), [&](Hold&) { return events_.Disable(event_type, mechanism); });
}

HRESULT CSession::DiscardEvents(LONG event_type, LONG mechanism, LONG /*custom_event_type*/) {
  return Run(IidOf<IEventManager>(), [&](Hold&) { return events_.Discard(event_type, mechanism); });
}

HRESULT CSession::InstallHandler(LONG event_type, IEventHandler* handler, LONG user_handle,
                                 LONG /*custom_event_type*/) {
  return Run(IidOf<IEventManager>(), [&](Hold&) { return events_.Install(event_type, handler, user_handle); });
}

HRESULT CSession::UninstallHandler(LONG event_type, LONG user_handle, LONG /*custom_event_type*/) {
  return Run(IidOf<IEventManager>(), [&](Hold&) { return events_.Uninstall(event_type, user_handle); });
}

HRESULT CSession::WaitOnEvent(LONG timeout, LONG event_type, LONG /*custom_event_type*/, IVisaEvent** event) {
  return Run(IidOf<IEventManager>(), [&](Hold& hold) -> HRESULT {
    // The output is cleared before any check so that a failure never leaves the caller's old
    // pointer in place.
    if (event) *event = nullptr;
    RETURN_IF_FAILED(events_.CheckWait(event_type));
    // No event ever arrives: the wait lasts its timeout, or until the session
    // closes; the mutex is free meanwhile.
    const CDeadline deadline = CDeadline::After(timeout);
    const auto closed = [&] { return closed_; };
    if (deadline.Infinite()) {
      // The wait releases the operation's hold on mutex_, which lets Close take it and run
      // CloseNow, whose notify_all ends the wait; the predicate covers spurious wakeups.
      closing_.wait(hold, closed);
    } else {
      closing_.wait_until(hold, deadline.At(), closed);
    }
    // closed_ is checked again, since a wake at the deadline may also follow a close.
    if (closed_) return Fail(VISA_E_INVALID_OBJECT, L"The session was closed during the wait.");
    return Fail(VISA_E_TIMEOUT, L"No event arrived before the timeout.");
  });
}

}  // namespace visacom
