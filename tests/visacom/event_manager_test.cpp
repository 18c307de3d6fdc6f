// The event manager as a state machine: one table of steps and their statuses.
#include <future>
#include <thread>

#include "session_support.h"

namespace {

// Drives the session's event-manager interface through one ordered table of steps. Each step's
// expected status depends on the state that the steps before it left. Run maps a Step onto the
// matching IEventManager call, using mechanism_or_handle as the mechanism, the handler's handle or
// the wait timeout. CountingHandler lives in the fixture; its reference count shows whether the
// session still holds it, and Release never frees it. The other tests cover a null handler, and
// Close both releasing installed handlers and ending a pending wait.
class CountingHandler final : public IEventHandler {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IidOf<IUnknown>() && iid != IidOf<IEventHandler>()) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IEventHandler*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT HandleEvent(IEventManager*, IVisaEvent*, LONG) override { return S_OK; }
  // Starts at 1 for the fixture's own ownership, so 1 means the session holds no reference.
  ULONG references = 1;
};

enum class Op { Enable, Disable, Discard, Install, Uninstall, Wait };

struct Step {
  int line;
  Op op;
  LONG type;
  LONG mechanism_or_handle;
  HRESULT want;
};

constexpr LONG kIo = VISA_EVENT_IO_COMPLETION;
constexpr LONG kException = VISA_EVENT_EXCEPTION;
constexpr LONG kAll = VISA_ALL_ENABLED_EVENTS;
// Used only as an event type that the state machine refuses as invalid for enable, discard and
// install.
constexpr LONG kServiceRequest = VisaId(0x3FFF200Bu);

class EventManagerTest : public TcpSessionTest {
 protected:
  HRESULT Run(const Step& step) {
    switch (step.op) {
      case Op::Enable: return events_->EnableEvent(step.type, step.mechanism_or_handle, 0);
      case Op::Disable: return events_->DisableEvent(step.type, step.mechanism_or_handle, 0);
      case Op::Discard: return events_->DiscardEvents(step.type, step.mechanism_or_handle, 0);
      // Every install passes the same handler object; the handle alone tells installations apart.
      case Op::Install: return events_->InstallHandler(step.type, &handler_, step.mechanism_or_handle, 0);
      case Op::Uninstall: return events_->UninstallHandler(step.type, step.mechanism_or_handle, 0);
      case Op::Wait: {
        ComPtr<IVisaEvent> event;
        // For waits, mechanism_or_handle is the timeout and type is the event mask to wait on.
        return events_->WaitOnEvent(step.mechanism_or_handle, step.type, 0, event.ReleaseAndGetAddressOf());
      }
    }
    // Reached only by an Op value outside the switch, and no such value is listed.
    return E_UNEXPECTED;
  }
  void SetUp() override {
    TcpSessionTest::SetUp();
    ASSERT_EQ(session_.As(&events_), S_OK);
  }

  CountingHandler handler_;
  ComPtr<IEventManager> events_;
};

TEST_F(EventManagerTest, StepsFollowTheStateMachine) {
  // Exception events accept only handler mechanisms. VISA_ALL_ENABLED_EVENTS may be waited on,
  // discarded and disabled, but never enabled. Enabling VISA_SUSPEND_HANDLER moves the event off
  // the handler, so disabling the handler afterwards reports it already disabled. Uninstalling
  // reports a bad reference for an unknown handle and again after a handle is removed.
  const Step steps[] = {
      {__LINE__, Op::Enable, kServiceRequest, VISA_QUEUE, VISA_E_INVALID_EVENT},
      {__LINE__, Op::Enable, kAll, VISA_QUEUE, VISA_E_INVALID_EVENT},
      {__LINE__, Op::Enable, kIo, 8, VISA_E_INVALID_MECHANISM},
      {__LINE__, Op::Enable, kIo, VISA_HANDLER | VISA_SUSPEND_HANDLER, VISA_E_INVALID_MECHANISM},
      {__LINE__, Op::Enable, kException, VISA_QUEUE, VISA_E_INVALID_MECHANISM},
      {__LINE__, Op::Wait, kIo, 0, VISA_E_EVENT_NOT_ENABLED},
      {__LINE__, Op::Wait, kException, 0, VISA_E_EVENT_NOT_ENABLED},
      {__LINE__, Op::Disable, kIo, VISA_QUEUE, VISA_S_EVENT_ALREADY_DISABLED},
      {__LINE__, Op::Enable, kIo, VISA_QUEUE, S_OK},
      {__LINE__, Op::Enable, kIo, VISA_QUEUE, VISA_S_EVENT_ALREADY_ENABLED},
      {__LINE__, Op::Wait, kIo, 10, VISA_E_TIMEOUT},
      {__LINE__, Op::Wait, kAll, 0, VISA_E_TIMEOUT},
      {__LINE__, Op::Discard, kIo, VISA_QUEUE, VISA_S_QUEUE_EMPTY},
      {__LINE__, Op::Discard, kAll, VISA_ALL_MECHANISMS, VISA_S_QUEUE_EMPTY},
      {__LINE__, Op::Discard, kServiceRequest, VISA_QUEUE, VISA_E_INVALID_EVENT},
      {__LINE__, Op::Enable, kIo, VISA_HANDLER, VISA_E_HANDLER_NOT_INSTALLED},
      {__LINE__, Op::Enable, kException, VISA_HANDLER, VISA_E_HANDLER_NOT_INSTALLED},
      {__LINE__, Op::Install, kIo, 7, S_OK},
      {__LINE__, Op::Install, kServiceRequest, 7, VISA_E_INVALID_EVENT},
      {__LINE__, Op::Enable, kIo, VISA_HANDLER, S_OK},
      {__LINE__, Op::Enable, kIo, VISA_SUSPEND_HANDLER, S_OK},  // switches from the handler
      {__LINE__, Op::Enable, kIo, VISA_SUSPEND_HANDLER, VISA_S_EVENT_ALREADY_ENABLED},
      {__LINE__, Op::Disable, kIo, VISA_HANDLER, VISA_S_EVENT_ALREADY_DISABLED},
      {__LINE__, Op::Uninstall, kIo, 8, VISA_E_INVALID_HANDLER_REFERENCE},
      {__LINE__, Op::Uninstall, kIo, 7, S_OK},
      {__LINE__, Op::Uninstall, kIo, 7, VISA_E_INVALID_HANDLER_REFERENCE},
      {__LINE__, Op::Disable, kAll, VISA_ALL_MECHANISMS, S_OK},
      {__LINE__, Op::Disable, kAll, VISA_ALL_MECHANISMS, VISA_S_EVENT_ALREADY_DISABLED},
      {__LINE__, Op::Wait, kAll, 0, VISA_E_EVENT_NOT_ENABLED},
      {__LINE__, Op::Install, kException, 1, S_OK},
      {__LINE__, Op::Enable, kException, VISA_HANDLER, S_OK},
      {__LINE__, Op::Enable, kException, VISA_SUSPEND_HANDLER, VISA_E_INVALID_MECHANISM},
      {__LINE__, Op::Disable, kException, VISA_HANDLER, S_OK},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    // The trace line identifies the failing row, and EXPECT lets the later steps still run.
    EXPECT_EQ(Run(step), step.want);
  }
}

TEST_F(EventManagerTest, NullHandlerIsABadReference) {
  EXPECT_EQ(events_->InstallHandler(kIo, nullptr, 1, 0), VISA_E_INVALID_HANDLER_REFERENCE);
}

TEST_F(EventManagerTest, CloseLetsTheHandlersGoAndEndsAWait) {
  ASSERT_EQ(events_->InstallHandler(kIo, &handler_, 1, 0), S_OK);
  // Installing a handler adds exactly one reference, held by the session.
  EXPECT_EQ(handler_.references, 2u);
  ASSERT_EQ(events_->EnableEvent(kIo, VISA_QUEUE, 0), S_OK);
  auto wait = std::async(std::launch::async, [&] {
    ComPtr<IVisaEvent> event;
    return events_->WaitOnEvent(VISA_TIMEOUT_INFINITE, kIo, 0, event.ReleaseAndGetAddressOf());
  });
  // The sleep only gives the wait time to start before Close.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(session_->Close(), S_OK);
  EXPECT_EQ(wait.get(), VISA_E_INVALID_OBJECT);
  // Close drops the session's reference, bringing the count back to the fixture's 1.
  EXPECT_EQ(handler_.references, 1u);
}

}  // namespace
