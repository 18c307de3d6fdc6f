// The events of a session as a state machine: which mechanisms are enabled
// for each event type, and the installed handlers. Nothing here raises
// events, so the queue stays empty and handlers are never called.
#pragma once

#include <vector>

#include "visa_com.h"

namespace visacom {

class CEventState {
 public:
  HRESULT Enable(LONG event_type, LONG mechanism);
  HRESULT Disable(LONG event_type, LONG mechanism);
  HRESULT Discard(LONG event_type, LONG mechanism);
  HRESULT Install(LONG event_type, IEventHandler* handler, LONG user_handle);
  HRESULT Uninstall(LONG event_type, LONG user_handle);
  // S_OK when a wait for the type may start: it is enabled for the queue.
  HRESULT CheckWait(LONG event_type) const;
  // Disables everything and lets the handlers go.
  void Reset();

 private:
  struct Handler {
    ComPtr<IEventHandler> handler;
    LONG user_handle;
  };
  struct TypeState {
    LONG type;
    LONG allowed_mechanisms;
    LONG enabled = 0;
    std::vector<Handler> handlers;
  };

  // The states the type names (both for VISA_ALL_ENABLED_EVENTS where allowed).
  HRESULT Select(LONG event_type, bool all_allowed, std::vector<TypeState*>* selected);
  // The mechanism bits asked for, checked against what the types allow.
  static HRESULT CheckMechanism(const std::vector<TypeState*>& types, LONG mechanism, bool for_enable, LONG* bits);
  // Both checks of an enable (one type) or a disable or discard (all enabled events allowed).
  HRESULT Resolve(LONG event_type, LONG mechanism, bool for_enable, std::vector<TypeState*>* types, LONG* bits);

  TypeState states_[2] = {
      {VISA_EVENT_IO_COMPLETION, VISA_QUEUE | VISA_HANDLER | VISA_SUSPEND_HANDLER, 0, {}},
      {VISA_EVENT_EXCEPTION, VISA_HANDLER, 0, {}},
  };
};

}  // namespace visacom
