// The facets of the session over VISA-COM: markers over the VISA facets, the
// event manager, and direct access to the VISA-COM objects the open session
// holds. Plain abstract interfaces without reference counting.
#pragma once

#include "iosession/visa_interfaces.h"
#include "platform/com_types.h"
#include "visa_com.h"

struct IVisaComLowLevelIo : virtual IVisaLowLevelIo {
 protected:
  ~IVisaComLowLevelIo() = default;
};

struct IVisaComSessionInfo : virtual IVisaSessionInfo {
 protected:
  ~IVisaComSessionInfo() = default;
};

struct IVisaComMemoryIo : virtual IVisaMemoryIo {
 protected:
  ~IVisaComMemoryIo() = default;
};

// The events of the open resource. Event types are VisaEventType values,
// mechanisms VisaEventMechanism values; the custom event type reaches VISA-COM
// unchanged and names the event when the type is 15. Handlers and events are
// VISA-COM's own objects.
struct IVisaComEventManager {
  virtual HRESULT SetMaximumQueueLength(LONG length) = 0;
  virtual HRESULT GetMaximumQueueLength(LONG* length) = 0;
  virtual HRESULT EnableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) = 0;
  virtual HRESULT DisableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) = 0;
  virtual HRESULT DiscardEvents(LONG event_type, LONG mechanism, LONG custom_event_type) = 0;
  virtual HRESULT InstallHandler(LONG event_type, IEventHandler* handler, LONG user_handle,
                                 LONG custom_event_type) = 0;
  virtual HRESULT UninstallHandler(LONG event_type, LONG user_handle, LONG custom_event_type) = 0;
  virtual HRESULT WaitOnEvent(LONG timeout, LONG event_type, LONG custom_event_type, IVisaEvent** event) = 0;

 protected:
  ~IVisaComEventManager() = default;
};

// The VISA-COM interfaces the open session holds. Each getter writes the held
// interface with a reference added, or null when the session holds none, and
// answers S_OK (GetFormattedIoInterface: S_FALSE when it holds none); a null
// out-pointer gives E_POINTER.
struct IVisaComDirectIo {
  virtual HRESULT GetSessionInterface(IVisaSession** session) = 0;
  virtual HRESULT GetFormattedIoInterface(IFormattedIO488** formatted_io) = 0;
  virtual HRESULT GetMessageInterface(IMessage** message) = 0;
  virtual HRESULT GetAsyncMessageInterface(IAsyncMessage** async_message) = 0;
  virtual HRESULT GetRegisterInterface(IRegister** registers) = 0;
  virtual HRESULT GetSharedRegisterInterface(ISharedRegister** shared_register) = 0;
  virtual HRESULT GetEventManagerInterface(IEventManager** event_manager) = 0;

 protected:
  ~IVisaComDirectIo() = default;
};

// The session over VISA-COM: its facets, each the same object, handed out
// without a reference.
struct IVisaComSession : virtual IVisaIoSession {
  virtual IVisaComLowLevelIo* GetLowLevelIo() = 0;
  virtual IVisaComSessionInfo* GetSessionInfo() = 0;
  virtual IVisaComMemoryIo* GetMemoryIo() = 0;
  virtual IVisaComDirectIo* GetDirectIo() = 0;
  virtual IVisaComEventManager* GetEventManager() = 0;

 protected:
  ~IVisaComSession() = default;
};
