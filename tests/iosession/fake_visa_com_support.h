// A VISA-COM session object for the tests: it answers the interfaces a test
// lets it offer (the register, shared-register and asynchronous ones too,
// which the component's message-based resources never offer), logs every call
// with its arguments and answers GetAttribute with a chosen variant. And
// CAttachedVisaComSession: the session class opened over such an object.
#pragma once

#include <string>
#include <vector>

#include "iosession/visa_com_session.h"
#include "tests/iosession/scripted_session_support.h"

namespace iosession_test {

class CFakeVisaComObject final : public IVisaSession,
                                 public IMessage,
                                 public IEventManager,
                                 public IRegister,
                                 public ISharedRegister,
                                 public IAsyncMessage {
 public:
  CFakeVisaComObject();
  ~CFakeVisaComObject();

  bool offers_register = true;
  bool offers_shared_register = true;
  bool offers_async = true;
  // Every call, e.g. "In8(1,16)", "SetAttribute(1073676314,VT_I4,-1)".
  std::vector<std::string> log;
  // What GetAttribute answers, and its result.
  CVariant attribute_value;
  HRESULT attribute_result = S_OK;
  SHORT io_protocol = VISA_PROT_NORMAL;
  // The elements MoveIn returns (whatever the count asked for).
  LONG returned_elements = 0;
  LONG allocated_offset = 0;
  // What MoveOut and WriteAsync answer when they succeed.
  HRESULT transfer_success = S_OK;
  // Whether WriteAsync takes the array over (setting the caller's pointer to
  // null), as a transfer that outlives the call does, or leaves it to the caller.
  bool takes_written_array = true;
  // The bytes WriteAsync received: the array itself when taken over, else a copy.
  CSafeArray written;
  // WriteString logs its text, e.g. "WriteString(*IDN?)", and takes all of it.
  // What the reads answer, in order: a status and the bytes. A read for fewer
  // bytes takes the count and answers VISA_S_MAX_COUNT, leaving the rest, with
  // its status, for the next read, as VISA-COM does. With none left, Read
  // answers E_NOTIMPL.
  struct ScriptedRead {
    HRESULT status;
    std::string bytes;
  };
  std::vector<ScriptedRead> reads;

  // IUnknown (a stack object: references count nothing).
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  // IVisaSession.
  HRESULT get_ResourceName(BSTR* name) override;
  HRESULT get_ResourceClass(BSTR* resource_class) override;
  HRESULT get_HardwareInterfaceType(SHORT* type) override;
  HRESULT get_HardwareInterfaceNumber(SHORT* number) override;
  HRESULT get_HardwareInterfaceName(BSTR* name) override;
  HRESULT get_ResourceManufacturerName(BSTR* name) override;
  HRESULT get_ResourceManufacturerID(SHORT* id) override;
  HRESULT get_Timeout(LONG* milliseconds) override;
  HRESULT put_Timeout(LONG milliseconds) override;
  HRESULT get_LastStatus(HRESULT* status) override;
  HRESULT GetAttribute(LONG attribute, VARIANT* value) override;
  HRESULT SetAttribute(LONG attribute, VARIANT value) override;
  HRESULT LockRsrc(LONG lock_type, LONG timeout, BSTR requested_key, BSTR* access_key) override;
  HRESULT UnlockRsrc() override;
  HRESULT Close() override;

  // IMessage.
  HRESULT Read(LONG count, SAFEARRAY** data) override;
  HRESULT ReadString(LONG count, BSTR* text) override;
  HRESULT Write(SAFEARRAY* data, LONG count, LONG* written) override;
  HRESULT WriteString(BSTR text, LONG* written) override;
  HRESULT Clear() override;
  HRESULT ReadSTB(SHORT* status_byte) override;
  HRESULT AssertTrigger(LONG trigger_protocol) override;
  HRESULT get_TerminationCharacter(BYTE* character) override;
  HRESULT put_TerminationCharacter(BYTE character) override;
  HRESULT get_TerminationCharacterEnabled(VARIANT_BOOL* enabled) override;
  HRESULT put_TerminationCharacterEnabled(VARIANT_BOOL enabled) override;
  HRESULT get_SendEndEnabled(VARIANT_BOOL* enabled) override;
  HRESULT put_SendEndEnabled(VARIANT_BOOL enabled) override;
  HRESULT get_IOProtocol(SHORT* protocol) override;
  HRESULT put_IOProtocol(SHORT protocol) override;

  // IEventManager.
  HRESULT get_MaximumQueueLength(LONG* length) override;
  HRESULT put_MaximumQueueLength(LONG length) override;
  HRESULT EnableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT DisableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT DiscardEvents(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT InstallHandler(LONG event_type, IEventHandler* handler, LONG user_handle, LONG custom_event_type) override;
  HRESULT UninstallHandler(LONG event_type, LONG user_handle, LONG custom_event_type) override;
  HRESULT WaitOnEvent(LONG timeout, LONG event_type, LONG custom_event_type, IVisaEvent** event) override;

  // IRegister.
  HRESULT In8(SHORT space, LONG offset, BYTE* value) override;
  HRESULT In16(SHORT space, LONG offset, SHORT* value) override;
  HRESULT In32(SHORT space, LONG offset, LONG* value) override;
  HRESULT Out8(SHORT space, LONG offset, BYTE value) override;
  HRESULT Out16(SHORT space, LONG offset, SHORT value) override;
  HRESULT Out32(SHORT space, LONG offset, LONG value) override;
  HRESULT MoveIn8(SHORT space, LONG offset, LONG count, SAFEARRAY** data) override;
  HRESULT MoveIn16(SHORT space, LONG offset, LONG count, SAFEARRAY** data) override;
  HRESULT MoveIn32(SHORT space, LONG offset, LONG count, SAFEARRAY** data) override;
  HRESULT MoveOut8(SHORT space, LONG offset, LONG count, SAFEARRAY* data) override;
  HRESULT MoveOut16(SHORT space, LONG offset, LONG count, SAFEARRAY* data) override;
  HRESULT MoveOut32(SHORT space, LONG offset, LONG count, SAFEARRAY* data) override;
  HRESULT Move(SHORT source_space, LONG source_offset, SHORT source_width, SHORT destination_space,
               LONG destination_offset, SHORT destination_width, LONG length) override;
  HRESULT get_SourceBigEndian(VARIANT_BOOL* big_endian) override;
  HRESULT put_SourceBigEndian(VARIANT_BOOL big_endian) override;
  HRESULT get_DestinationBigEndian(VARIANT_BOOL* big_endian) override;
  HRESULT put_DestinationBigEndian(VARIANT_BOOL big_endian) override;
  HRESULT get_SourceIncrement(LONG* increment) override;
  HRESULT put_SourceIncrement(LONG increment) override;
  HRESULT get_DestinationIncrement(LONG* increment) override;
  HRESULT put_DestinationIncrement(LONG increment) override;

  // ISharedRegister.
  HRESULT AllocateMemory(LONG size, LONG* offset) override;
  HRESULT FreeMemory(LONG offset) override;

  // IAsyncMessage.
  HRESULT ReadAsync(LONG count, LONG* job_id) override;
  HRESULT WriteAsync(SAFEARRAY** data, LONG count, LONG* job_id) override;

 private:
  HRESULT Log(std::string call);
  HRESULT MoveIn(const char* name, VARTYPE vt, SHORT space, LONG offset, LONG count, SAFEARRAY** data);
  HRESULT MoveOut(const char* name, SHORT space, LONG offset, LONG count, SAFEARRAY* data);

  VARIANT_BOOL source_big_endian_ = VARIANT_FALSE;
};

// The session class opened over a fake object: the generic session with the
// test's reporter, then the fake's interfaces (none when `object` is null).
class CAttachedVisaComSession final : public CVisaComSession {
 public:
  HRESULT Open(CFakeVisaComObject* object, IErrorReporter& reporter);

 private:
  CCountingPoller poller_;
  formattedio_test::CFakeEnumFormatter enums_;
};

}  // namespace iosession_test
