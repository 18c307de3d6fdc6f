// CVisaComSession: the session the driver embeds, over the VISA-COM component.
// It opens a VISA resource by name, holds the VISA-COM objects of the open
// resource, moves raw bytes through its message interface, and hands out its
// facets and the VISA-COM interfaces it holds.
//
// Lifetime of the VISA-COM objects: an open that fails gives back everything
// it acquired (the generic session is closed again, so the session never looks
// open without its VISA-COM objects); an open of a session that still holds
// objects closes them first; Close and the destructor close and release what
// is held. An operation on a closed session touches no VISA-COM object and
// answers message 12 (reported when the session holds a reporter).
//
// Statuses of the raw reads: VISA-COM's termination-character stop becomes
// S_TERM_CHAR and its count stop S_MORE_DATA; its timeout failure
// (0x80040015) and every other failure come back unchanged. Timeouts are
// VISA-COM's: -1 waits without limit, 0 answers at once.
#pragma once

#include "iosession/visa_com_interfaces.h"
#include "iosession/visa_session.h"
#include "platform/unknown.h"

class CVisaComSession : public CVisaSession,
                        public virtual IVisaComSession,
                        public virtual IVisaComLowLevelIo,
                        public virtual IVisaComSessionInfo,
                        public virtual IVisaComMemoryIo,
                        public IVisaComEventManager,
                        public IVisaComDirectIo {
 public:
  CVisaComSession() = default;
  ~CVisaComSession() override;
  CVisaComSession(const CVisaComSession&) = delete;
  CVisaComSession& operator=(const CVisaComSession&) = delete;

  // Opening and closing.
  HRESULT Initialize(const std::wstring& resource, IInstrErrorPoller* poller, IErrorReporter* reporter,
                     IEnumFormatter* enum_formatter) override;
  HRESULT Close() override;

  // The instrument.
  HRESULT ReadStatusByte(SHORT* status_byte) override;
  HRESULT Clear() override;
  // `access_mode` is a VisaAccessMode.
  HRESULT LockResource(LONG access_mode, LONG timeout, const std::wstring& requested_key,
                       std::wstring* access_key) override;
  HRESULT UnlockResource() override;

  // Timeout and terminations.
  HRESULT SetTimeout(LONG milliseconds) override;
  HRESULT GetTimeout(LONG* milliseconds) override;
  HRESULT SetTerminationCharacter(BYTE character) override;
  HRESULT GetTerminationCharacter(BYTE* character) override;
  HRESULT SetTerminationCharacterEnabled(bool enabled) override;
  HRESULT GetTerminationCharacterEnabled(bool* enabled) override;
  HRESULT SetSendEndEnabled(bool enabled) override;
  HRESULT GetSendEndEnabled(bool* enabled) override;

  // Raw transfers.
  HRESULT LowLevelReadNoPoll(SAFEARRAY** array, LONG count, LONG timeout) override;
  HRESULT LowLevelReadNoPoll(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelReadStringNoPoll(BSTR* text, LONG count, LONG timeout) override;
  HRESULT LowLevelReadStringNoPoll(std::wstring* text, LONG count, LONG timeout) override;
  HRESULT LowLevelWriteNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteStringNoPoll(BSTR text, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteStringNoPoll(const std::wstring& text, LONG* ret_count, LONG timeout) override;

  // IVisaSessionInfo.
  HRESULT GetResourceName(std::wstring* name) override;
  HRESULT GetInterfaceType(LONG* type) override;
  HRESULT GetResourceClass(std::wstring* resource_class) override;

  // IVisaComSession: the facets of this object, without a reference.
  IVisaComLowLevelIo* GetLowLevelIo() override { return this; }
  IVisaComSessionInfo* GetSessionInfo() override { return this; }
  IVisaComMemoryIo* GetMemoryIo() override { return this; }
  IVisaComDirectIo* GetDirectIo() override { return this; }
  IVisaComEventManager* GetEventManager() override { return this; }

  // IVisaComDirectIo.
  HRESULT GetSessionInterface(IVisaSession** session) override;
  HRESULT GetFormattedIoInterface(IFormattedIO488** formatted_io) override;
  HRESULT GetMessageInterface(IMessage** message) override;
  HRESULT GetAsyncMessageInterface(IAsyncMessage** async_message) override;
  HRESULT GetRegisterInterface(IRegister** registers) override;
  HRESULT GetSharedRegisterInterface(ISharedRegister** shared_register) override;
  HRESULT GetEventManagerInterface(IEventManager** event_manager) override;

 private:
  // The steps of Initialize after the generic session opened.
  HRESULT OpenResource(const std::wstring& resource);
  // Releases every VISA-COM object and closes the VISA session; the result of
  // that close, or S_OK when none was held.
  HRESULT ReleaseVisaComObjects();
  // S_OK while a VISA-COM session is held; otherwise message 12.
  HRESULT CheckVisaComOpen();
  // A text property of the VISA-COM session; `text` is replaced only on success.
  HRESULT GetSessionText(HRESULT (IVisaSession::*get)(BSTR*), std::wstring* text);
  // A switch of the message interface as a bool. REQUIRES: open.
  HRESULT GetMessageSwitch(HRESULT (IMessage::*get)(VARIANT_BOOL*), bool* enabled);

  ComPtr<IVisaSession> session_;
  ComPtr<IFormattedIO488> formatted_io_;
  ComPtr<IMessage> message_;
  ComPtr<IAsyncMessage> async_message_;
  ComPtr<IRegister> register_;
  ComPtr<ISharedRegister> shared_register_;
  ComPtr<IEventManager> event_manager_;
};
