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

// One width of the register moves (defined with the moves).
struct VisaRegisterWidth;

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
  // Reads into the caller's bytes a piece of kReadPiece at a time, so that each
  // piece is copied while it is in the cache and while the next ones arrive. A
  // piece that fails after earlier ones ends the read with what they brought
  // (S_MORE_DATA: the message goes on); the failure comes back on the next read.
  HRESULT LowLevelReadNoPoll(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelReadStringNoPoll(BSTR* text, LONG count, LONG timeout) override;
  HRESULT LowLevelReadStringNoPoll(std::wstring* text, LONG count, LONG timeout) override;
  HRESULT LowLevelWriteNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteStringNoPoll(BSTR text, LONG* ret_count, LONG timeout) override;
  HRESULT LowLevelWriteStringNoPoll(const std::wstring& text, LONG* ret_count, LONG timeout) override;
  HRESULT InputWaiting(bool* waiting) override;

  // IVisaIoSession: typed attributes (a signed variant as wide as an unsigned
  // form stands for its bits) and the I/O protocol.
  HRESULT SetProtocol(LONG protocol) override;
  HRESULT GetProtocol(LONG* protocol) override;
  using IVisaIoSession::SetAttribute;
  HRESULT SetAttribute(LONG attribute, const std::wstring& value) override;
  HRESULT SetAttribute(LONG attribute, bool value) override;
  HRESULT SetAttribute(LONG attribute, ULONGLONG value) override;
  HRESULT SetAttribute(LONG attribute, ULONG value) override;
  HRESULT SetAttribute(LONG attribute, USHORT value) override;
  HRESULT SetAttribute(LONG attribute, BYTE value) override;
  HRESULT GetAttribute(LONG attribute, std::wstring& value) override;
  HRESULT GetAttribute(LONG attribute, bool* value) override;
  HRESULT GetAttribute(LONG attribute, ULONGLONG* value) override;
  HRESULT GetAttribute(LONG attribute, ULONG* value) override;
  HRESULT GetAttribute(LONG attribute, USHORT* value) override;
  HRESULT GetAttribute(LONG attribute, BYTE* value) override;

  // IVisaLowLevelIo: asynchronous transfers and triggers.
  HRESULT ReadAsync(BYTE* buffer, LONG count, LONG* job_id) override;
  HRESULT WriteAsync(SAFEARRAY** array, LONG count, LONG* job_id) override;
  HRESULT WriteAsync(const BYTE* buffer, LONG count, LONG* job_id) override;
  HRESULT AssertTrigger(LONG protocol) override;

  // IVisaSessionInfo.
  HRESULT GetResourceName(std::wstring& name) override;
  HRESULT GetInterfaceName(std::wstring& name) override;
  HRESULT GetInterfaceType(LONG* type) override;
  HRESULT GetInterfaceNumber(USHORT* number) override;
  HRESULT GetResourceClass(std::wstring& resource_class) override;
  HRESULT GetManufacturerName(std::wstring& name) override;
  HRESULT GetManufacturerId(USHORT* id) override;

  // IVisaMemoryIo.
  HRESULT In8(LONG space, ULONGLONG offset, BYTE* value) override;
  HRESULT In16(LONG space, ULONGLONG offset, SHORT* value) override;
  HRESULT In32(LONG space, ULONGLONG offset, LONG* value) override;
  HRESULT In64(LONG space, ULONGLONG offset, ULONGLONG* value) override;
  HRESULT Out8(LONG space, ULONGLONG offset, BYTE value) override;
  HRESULT Out16(LONG space, ULONGLONG offset, SHORT value) override;
  HRESULT Out32(LONG space, ULONGLONG offset, LONG value) override;
  HRESULT Out64(LONG space, ULONGLONG offset, ULONGLONG value) override;
  HRESULT MoveIn8(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) override;
  HRESULT MoveIn8(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) override;
  HRESULT MoveIn8(LONG space, ULONGLONG offset, LONG count, BYTE* buffer) override;
  HRESULT MoveIn16(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) override;
  HRESULT MoveIn16(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) override;
  HRESULT MoveIn16(LONG space, ULONGLONG offset, LONG count, USHORT* buffer) override;
  HRESULT MoveIn32(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) override;
  HRESULT MoveIn32(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) override;
  HRESULT MoveIn32(LONG space, ULONGLONG offset, LONG count, ULONG* buffer) override;
  HRESULT MoveIn64(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) override;
  HRESULT MoveIn64(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) override;
  HRESULT MoveIn64(LONG space, ULONGLONG offset, LONG count, ULONGLONG* buffer) override;
  HRESULT MoveOut8(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) override;
  HRESULT MoveOut8(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) override;
  HRESULT MoveOut8(LONG space, ULONGLONG offset, LONG count, const BYTE* buffer) override;
  HRESULT MoveOut16(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) override;
  HRESULT MoveOut16(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) override;
  HRESULT MoveOut16(LONG space, ULONGLONG offset, LONG count, const USHORT* buffer) override;
  HRESULT MoveOut32(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) override;
  HRESULT MoveOut32(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) override;
  HRESULT MoveOut32(LONG space, ULONGLONG offset, LONG count, const ULONG* buffer) override;
  HRESULT MoveOut64(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) override;
  HRESULT MoveOut64(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) override;
  HRESULT MoveOut64(LONG space, ULONGLONG offset, LONG count, const ULONGLONG* buffer) override;
  HRESULT Move(LONG source_space, ULONGLONG source_offset, LONG source_width, LONG destination_space,
               ULONGLONG destination_offset, LONG destination_width, LONG length) override;
  HRESULT MoveAsync(LONG source_space, ULONGLONG source_offset, LONG source_width, LONG destination_space,
                    ULONGLONG destination_offset, LONG destination_width, LONG length, LONG* job_id) override;
  HRESULT SetSourceBigEndian(bool big_endian) override;
  HRESULT GetSourceBigEndian(bool* big_endian) override;
  HRESULT SetDestinationBigEndian(bool big_endian) override;
  HRESULT GetDestinationBigEndian(bool* big_endian) override;
  HRESULT SetSourceIncrement(LONG increment) override;
  HRESULT GetSourceIncrement(LONG* increment) override;
  HRESULT SetDestinationIncrement(LONG increment) override;
  HRESULT GetDestinationIncrement(LONG* increment) override;
  HRESULT AllocateMemory(ULONGLONG size, ULONGLONG* offset) override;
  HRESULT FreeMemory(ULONGLONG offset) override;

  // IVisaComEventManager.
  HRESULT SetMaximumQueueLength(LONG length) override;
  HRESULT GetMaximumQueueLength(LONG* length) override;
  HRESULT EnableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT DisableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT DiscardEvents(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT InstallHandler(LONG event_type, IEventHandler* handler, LONG user_handle, LONG custom_event_type) override;
  HRESULT UninstallHandler(LONG event_type, LONG user_handle, LONG custom_event_type) override;
  HRESULT WaitOnEvent(LONG timeout, LONG event_type, LONG custom_event_type, IVisaEvent** event) override;

  // IVisaComSession: the facets of this object, without a reference.
  IVisaComLowLevelIo* GetLowLevelIo() override { return this; }
  IVisaComSessionInfo* GetSessionInfo() override { return this; }
  IVisaComMemoryIo* GetMemoryIo() override { return this; }
  IVisaComDirectIo* GetDirectIo() override { return this; }
  IVisaComEventManager* GetEventManager() override { return this; }
  // The status of the VISA-COM session's last operation, success codes included.
  HRESULT GetLastStatus(LONG* status);

  // IVisaComDirectIo.
  HRESULT GetSessionInterface(IVisaSession** session) override;
  HRESULT GetFormattedIoInterface(IFormattedIO488** formatted_io) override;
  HRESULT GetMessageInterface(IMessage** message) override;
  HRESULT GetAsyncMessageInterface(IAsyncMessage** async_message) override;
  HRESULT GetRegisterInterface(IRegister** registers) override;
  HRESULT GetSharedRegisterInterface(ISharedRegister** shared_register) override;
  HRESULT GetEventManagerInterface(IEventManager** event_manager) override;

 protected:
  // Takes the interfaces of an open VISA-COM session: the message interface
  // and the event manager (a refusal is returned), and the register,
  // asynchronous and shared-register interfaces where the resource has them.
  HRESULT AttachVisaComSession(IVisaSession* session);

 private:
  // The steps of Initialize after the generic session opened.
  HRESULT OpenResource(const std::wstring& resource);
  // Releases every VISA-COM object and closes the VISA session; the result of
  // that close, or S_OK when none was held.
  HRESULT ReleaseVisaComObjects();
  // S_OK while a VISA-COM session is held; otherwise message 12.
  HRESULT CheckVisaComOpen() { return session_ && message_ ? S_OK : RefuseVisaComNotOpen(); }
  HRESULT RefuseVisaComNotOpen();
  // A text property of the VISA-COM session; `text` is replaced only on success.
  HRESULT GetSessionText(HRESULT (IVisaSession::*get)(BSTR*), std::wstring& text);
  // A 16-bit number of the VISA-COM session, null pointers reported as `method`, `parameter`.
  HRESULT GetSessionNumber(HRESULT (IVisaSession::*get)(SHORT*), USHORT* number, const wchar_t* method,
                           const wchar_t* parameter);
  // GetAttribute of any form: the attribute converted to `type`, or the I/O
  // error naming `type_name`. REQUIRES: open.
  HRESULT GetConvertedAttribute(LONG attribute, VARTYPE type, const wchar_t* type_name, VARIANT* value);
  // A numeric GetAttribute: the null check with `parameter`, then the
  // conversion to `type` read from `member`.
  template <class T>
  HRESULT GetNumericAttribute(LONG attribute, T* value, const wchar_t* parameter, VARTYPE type,
                              const wchar_t* type_name, T VARIANT::*member);
  // SetAttribute of the numeric forms. REQUIRES: open.
  HRESULT SetVariantAttribute(LONG attribute, const VARIANT& value);

  // Register operations: the checks before VISA-COM, in their order.
  HRESULT CheckRegisterCall(const void* pointer, const wchar_t* method, const wchar_t* parameter);
  HRESULT Refuse64Bit(const void* pointer, const wchar_t* method, const wchar_t* parameter);
  HRESULT CheckOffset(ULONGLONG offset);
  // Offset check, then space translation.
  HRESULT Locate(LONG space, ULONGLONG offset, SHORT* visa_space, LONG* visa_offset);
  // A single read or write of the register interface.
  template <class T>
  HRESULT RegisterIn(HRESULT (IRegister::*in)(SHORT, LONG, T*), const wchar_t* method, const wchar_t* parameter,
                     LONG space, ULONGLONG offset, T* value);
  template <class T>
  HRESULT RegisterOut(HRESULT (IRegister::*out)(SHORT, LONG, T), const wchar_t* method, LONG space, ULONGLONG offset,
                      T value);
  HRESULT MoveInArray(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array);
  HRESULT MoveInObject(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count, CSafeArray& array);
  HRESULT MoveInBuffer(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count, void* buffer);
  HRESULT MoveOutArray(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array);
  HRESULT MoveOutBuffer(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count, const void* buffer);
  // A switch or increment of the register interface.
  HRESULT SetRegisterSwitch(HRESULT (IRegister::*put)(VARIANT_BOOL), bool on);
  HRESULT GetRegisterSwitch(HRESULT (IRegister::*get)(VARIANT_BOOL*), bool* on, const wchar_t* method);
  HRESULT SetRegisterIncrement(HRESULT (IRegister::*put)(LONG), LONG increment);
  HRESULT GetRegisterIncrement(HRESULT (IRegister::*get)(LONG*), LONG* increment, const wchar_t* method);

  // EnableEvent, DisableEvent and DiscardEvents: type, then mechanism.
  HRESULT CallEventManager(HRESULT (IEventManager::*call)(LONG, LONG, LONG), LONG event_type, LONG mechanism,
                           LONG custom_event_type);
  // A switch of the message interface as a bool. REQUIRES: open.
  HRESULT GetMessageSwitch(HRESULT (IMessage::*get)(VARIANT_BOOL*), bool* enabled);
  // One VISA-COM WriteString of `text` under the timeout argument; on success
  // *ret_count (when not null) receives the count written. REQUIRES: open.
  HRESULT WriteText(BSTR text, LONG* ret_count, LONG timeout);
  // One VISA-COM Write of count bytes of array under the timeout argument; on
  // success *ret_count (when not null) receives the count written. REQUIRES:
  // open, array not null.
  HRESULT WriteArray(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout);
  // One VISA-COM read of at most count bytes into buffer; *got its length.
  HRESULT ReadPiece(BYTE* buffer, LONG count, LONG* got);
  static constexpr LONG kReadPiece = 64 * 1024;

  ComPtr<IVisaSession> session_;
  ComPtr<IFormattedIO488> formatted_io_;
  ComPtr<IMessage> message_;
  ComPtr<IAsyncMessage> async_message_;
  ComPtr<IRegister> register_;
  ComPtr<ISharedRegister> shared_register_;
  ComPtr<IEventManager> event_manager_;
};
