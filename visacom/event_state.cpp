/*
 * Keeps the enabled mechanism bits and installed handlers of two event types and checks each
 * request against them. Select picks the matching states, and CheckMechanism checks the asked
 * bits. Resolve runs both checks for enable, disable and discard. Only disable, discard and
 * CheckWait accept VISA_ALL_ENABLED_EVENTS.
 */
#include "visacom/event_state.h"

#include <algorithm>
#include <string>

#include "visacom/visa_failure.h"

namespace visacom {
namespace {

// An enable may name only one of these two mechanisms at a time.
constexpr LONG kHandlerMechanisms = VISA_HANDLER | VISA_SUSPEND_HANDLER;

HRESULT BadEvent(LONG event_type) {
  return Fail(VISA_E_INVALID_EVENT,
              L"The event type " + std::to_wstring(static_cast<ULONG>(event_type)) + L" is not supported here.");
}

HRESULT BadMechanism(LONG mechanism) {
  return Fail(VISA_E_INVALID_MECHANISM,
              L"The event mechanism " + std::to_wstring(mechanism) + L" is not supported for this event type.");
}

}  // namespace

// With all_allowed, VISA_ALL_ENABLED_EVENTS selects both states; an unknown type selects none and
// fails as an invalid event.
HRESULT CEventState::Select(LONG event_type, bool all_allowed, std::vector<TypeState*>* selected) {
  for (TypeState& state : states_) {
    if (state.type == event_type || (all_allowed && event_type == VISA_ALL_ENABLED_EVENTS)) selected->push_back(&state);
  }
  return selected->empty() ? BadEvent(event_type) : S_OK;
}

HRESULT CEventState::CheckMechanism(const std::vector<TypeState*>& types, LONG mechanism, bool for_enable, LONG* bits) {
  // For a disable or discard, VISA_ALL_MECHANISMS clears every bit, even bits the types do not
  // allow; an enable never takes this path.
  if (!for_enable && mechanism == VISA_ALL_MECHANISMS) {
    *bits = VISA_QUEUE | kHandlerMechanisms;
    return S_OK;
  }
  LONG allowed = 0;
  // The union over the selected types, so with all enabled events VISA_QUEUE passes, though only
  // the completion type allows it.
  for (const TypeState* state : types) allowed |= state->allowed_mechanisms;
  const bool both_handlers = (mechanism & kHandlerMechanisms) == kHandlerMechanisms;
  // Refused: a zero or negative mask, any bit none of the types allows, and both handler bits in
  // one enable.
  if (mechanism <= 0 || (mechanism & ~allowed) != 0 || (for_enable && both_handlers)) return BadMechanism(mechanism);
  *bits = mechanism;
  return S_OK;
}

HRESULT CEventState::Resolve(LONG event_type, LONG mechanism, bool for_enable, std::vector<TypeState*>* types,
                             LONG* bits) {
  RETURN_IF_FAILED(Select(event_type, !for_enable, types));
  return CheckMechanism(*types, mechanism, for_enable, bits);
}

HRESULT CEventState::Enable(LONG event_type, LONG mechanism) {
  std::vector<TypeState*> types;
  LONG bits = 0;
  RETURN_IF_FAILED(Resolve(event_type, mechanism, true, &types, &bits));
  TypeState& state = *types.front();
  if ((bits & kHandlerMechanisms) != 0 && state.handlers.empty()) {
    return Fail(VISA_E_HANDLER_NOT_INSTALLED, L"A handler mechanism needs an installed handler.");
  }
  // True when any asked-for bit was already on; enabling queue plus handler with only the queue on
  // still reports already enabled.
  const bool already = (state.enabled & bits) != 0;
  // The handler and the suspended handler exclude each other: enabling one switches from the other.
  if ((bits & kHandlerMechanisms) != 0) state.enabled &= ~kHandlerMechanisms;
  state.enabled |= bits;
  return already ? VISA_S_EVENT_ALREADY_ENABLED : S_OK;
}

HRESULT CEventState::Disable(LONG event_type, LONG mechanism) {
  std::vector<TypeState*> types;
  LONG bits = 0;
  RETURN_IF_FAILED(Resolve(event_type, mechanism, false, &types, &bits));
  bool any = false;
  for (TypeState* state : types) {
    any = any || (state->enabled & bits) != 0;
    state->enabled &= ~bits;
  }
  return any ? S_OK : VISA_S_EVENT_ALREADY_DISABLED;
}

HRESULT CEventState::Discard(LONG event_type, LONG mechanism) {
  std::vector<TypeState*> types;
  LONG bits = 0;
  RETURN_IF_FAILED(Resolve(event_type, mechanism, false, &types, &bits));
  return VISA_S_QUEUE_EMPTY;  // no event ever waits
}

HRESULT CEventState::Install(LONG event_type, IEventHandler* handler, LONG user_handle) {
  std::vector<TypeState*> types;
  // The type is checked before the handler, so an unknown type fails as an invalid event even when
  // the handler is also null.
  RETURN_IF_FAILED(Select(event_type, false, &types));
  if (!handler) return Fail(VISA_E_INVALID_HANDLER_REFERENCE, L"The handler is null.");
  // No duplicate check: a user handle installed twice gets two entries, and Uninstall removes one
  // per call.
  types.front()->handlers.push_back({ComPtr<IEventHandler>(handler), user_handle});
  return S_OK;
}

HRESULT CEventState::Uninstall(LONG event_type, LONG user_handle) {
  std::vector<TypeState*> types;
  RETURN_IF_FAILED(Select(event_type, false, &types));
  std::vector<Handler>& handlers = types.front()->handlers;
  const auto found = std::find_if(handlers.begin(), handlers.end(),
                                  [&](const Handler& h) { return h.user_handle == user_handle; });
  if (found == handlers.end()) {
    return Fail(VISA_E_INVALID_HANDLER_REFERENCE, L"No handler is installed with this user handle.");
  }
  handlers.erase(found);
  return S_OK;
}

HRESULT CEventState::CheckWait(LONG event_type) const {
  bool known = false;
  bool queued = false;
  for (const TypeState& state : states_) {
    // Unlike Select, this always lets VISA_ALL_ENABLED_EVENTS match both types, and a wait may
    // start when any match has the queue on.
    if (state.type != event_type && event_type != VISA_ALL_ENABLED_EVENTS) continue;
    known = true;
    queued = queued || (state.enabled & VISA_QUEUE) != 0;
  }
  if (!known) return BadEvent(event_type);
  if (!queued) return Fail(VISA_E_EVENT_NOT_ENABLED, L"The event type is not enabled for the queue mechanism.");
  return S_OK;
}

void CEventState::Reset() {
  for (TypeState& state : states_) {
    state.enabled = 0;
    state.handlers.clear();
  }
}

}  // namespace visacom
