// The session object of an open resource: IVisaSession, IMessage and
// IEventManager over one connection. Its operations are serialised by one
// mutex, so the object may be used from several threads; each records its
// HRESULT as LastStatus. Close, or the final Release, closes the connection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/light_mutex.h"
#include "visa_com.h"
#include "visacom/attribute_table.h"
#include "visacom/byte_channel.h"
#include "visacom/component_lock.h"
#include "visacom/event_state.h"
#include "visacom/message_reader.h"
#include "visacom/resource_name.h"

namespace visacom {

// A setting that replaces an attribute's default when the session opens.
struct AttributeSetting {
  LONG attribute;
  ULONG value;
};

class CSession final : public IVisaSession, public IMessage, public IEventManager {
 public:
  // A session over an open channel. lock_key names the instrument among the
  // process's locks, the same under every name that reaches it; peer_address
  // is the TCPIP address connected to. The settings are applied in order; a
  // failure closes the channel again, and one the channel cannot do is
  // VISA_E_INVALID_SETUP.
  static HRESULT Create(const ResourceAddress& address, std::unique_ptr<CByteChannel> channel,
                        std::wstring lock_key, std::wstring peer_address, std::span<const AttributeSetting> settings,
                        IVisaSession** session);

  // The receive storage the session keeps between reads (what arrived past a
  // read, and the room the next receive reuses).
  size_t HeldReceiveBytes() {
    std::lock_guard<CLightMutex> hold(mutex_);
    return reader_.HeldBytes();
  }
  // The received bytes the session's reads have copied out of the reader.
  size_t CopiedReceiveBytes() {
    std::lock_guard<CLightMutex> hold(mutex_);
    return reader_.CopiedBytes();
  }

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IVisaSession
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

  // IMessage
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

  // IEventManager
  HRESULT get_MaximumQueueLength(LONG* length) override;
  HRESULT put_MaximumQueueLength(LONG length) override;
  HRESULT EnableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT DisableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT DiscardEvents(LONG event_type, LONG mechanism, LONG custom_event_type) override;
  HRESULT InstallHandler(LONG event_type, IEventHandler* handler, LONG user_handle, LONG custom_event_type) override;
  HRESULT UninstallHandler(LONG event_type, LONG user_handle, LONG custom_event_type) override;
  HRESULT WaitOnEvent(LONG timeout, LONG event_type, LONG custom_event_type, IVisaEvent** event) override;

 private:
  using Hold = std::unique_lock<CLightMutex>;

  CSession(const ResourceAddress& address, std::unique_ptr<CByteChannel> channel, std::wstring lock_key,
           std::wstring peer_address);
  ~CSession();

  // One operation: serialised, refused once closed, recorded as LastStatus.
  // body gets the operation's hold on the mutex.
  template <class Body>
  HRESULT Run(REFIID iid, Body&& body);
  // An operation that moves bytes: also refused while another session locks the resource.
  template <class Body>
  HRESULT RunIo(Body&& body);
  void CloseNow();
  // Ends a receive, send or lock request that another thread waits in, so
  // that Close does not wait behind it (never takes mutex_); a lock request
  // is refused from then on.
  void InterruptWaits();

  uint8_t ClassMask() const;
  // Attribute access through the table (callers hold the mutex).
  HRESULT ReadAttribute(LONG attribute, VARIANT* value);
  ULONG CurrentNumber(const AttributeRow& row) const;
  HRESULT WriteAttribute(LONG attribute, const VARIANT& value);
  ULONG Number(LONG attribute) const;
  std::wstring Text(LONG attribute) const;
  // Property forms over the attribute table.
  template <class T>
  HRESULT GetNumber(REFIID iid, LONG attribute, T* value);
  HRESULT GetSwitch(REFIID iid, LONG attribute, VARIANT_BOOL* value);
  HRESULT PutNumber(REFIID iid, LONG attribute, VARTYPE vt, LONGLONG value);
  HRESULT GetText(LONG attribute, BSTR* text);

  CDeadline IoDeadline() const;
  ReadStops Stops() const;
  HRESULT ReadBytes(LONG count, std::vector<BYTE>* bytes);
  HRESULT WriteBytes(std::span<const BYTE> bytes, LONG* written);
  // The 488.2-strings exchanges of ReadSTB, AssertTrigger and Clear.
  HRESULT RequireStringsProtocol() const;
  // Drops the bytes kept from earlier reads and the input that has arrived;
  // once any was found, until the connection stays quiet. S_FALSE when the
  // deadline came before the quiet did.
  HRESULT DropUnreadInput(const CDeadline& deadline);
  HRESULT SendCommand(std::string_view command, const CDeadline& deadline);

  CComponentReference component_;
  std::atomic<ULONG> references_{1};
  std::atomic<HRESULT> last_status_{S_OK};
  // Taken by every operation, mostly by one thread at a time: the light form
  // costs one atomic step each way when nobody waits.
  CLightMutex mutex_;
  std::condition_variable_any closing_;
  bool closed_ = false;
  // Set by Close before it takes mutex_: ends a lock request's wait.
  std::atomic<bool> close_requested_{false};
  ResourceAddress address_;
  // Changed under mutex_ and channel_guard_ both, so that Close may reach it
  // through channel_guard_ alone while an operation holds mutex_.
  std::mutex channel_guard_;
  std::unique_ptr<CByteChannel> channel_;
  CMessageReader reader_;
  std::wstring lock_key_;
  std::wstring peer_address_;
  std::vector<ULONG> numbers_;  // per attribute row
  CEventState events_;
};

}  // namespace visacom
