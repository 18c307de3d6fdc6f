// The VISA-COM interfaces: the resource manager, the session object of an
// open resource and its message, register and event facets, and the
// FormattedIO488 component, with their identifiers, statuses and attribute
// identifiers. The component libvqVisaCom.so implements them; a client needs
// only this header and the COM runtime (CoCreateInstance) to use it.
//
// Every method returns an HRESULT: a negative one is a failure, and the
// component then also leaves a description in the thread's COM error
// information. Out-values are written only on success, except that
// interface and array out-parameters are set to null first.
#pragma once

#include "platform/bstr.h"
#include "platform/unknown.h"
#include "platform/variant.h"

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

// The resource manager; creating it for IResourceManager is how a client starts.
inline constexpr CLSID CLSID_VisaResourceManager = {0xDB8CBF1C, 0xD6D3, 0x11D4,
                                                    {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};
// A second resource-manager class with the same behaviour, tried when the first is not there.
inline constexpr CLSID CLSID_VisaGlobalResourceManager = {0x36F6E303, 0xA9CE, 0x11D4,
                                                          {0x98, 0xE5, 0x00, 0x10, 0x83, 0x01, 0xCB, 0x39}};
// The formatted-I/O component over a message interface.
inline constexpr CLSID CLSID_VisaFormattedIO488 = {0xDB8CBF1D, 0xD6D3, 0x11D4,
                                                   {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};

// ---------------------------------------------------------------------------
// Statuses
// ---------------------------------------------------------------------------

// Successes.
inline constexpr HRESULT VISA_S_EVENT_ALREADY_ENABLED = MakeHResult(0x00040002u);
inline constexpr HRESULT VISA_S_EVENT_ALREADY_DISABLED = MakeHResult(0x00040003u);
inline constexpr HRESULT VISA_S_QUEUE_EMPTY = MakeHResult(0x00040004u);
// A read stopped after the termination character.
inline constexpr HRESULT VISA_S_TERMINATION_CHARACTER = MakeHResult(0x00040005u);
// A read stopped because it had the count of bytes asked for; more may follow.
inline constexpr HRESULT VISA_S_MAX_COUNT = MakeHResult(0x00040006u);

// Failures.
inline constexpr HRESULT VISA_E_INVALID_OBJECT = MakeHResult(0x8004000Eu);  // the session is closed
inline constexpr HRESULT VISA_E_RESOURCE_LOCKED = MakeHResult(0x8004000Fu);
inline constexpr HRESULT VISA_E_RESOURCE_NOT_FOUND = MakeHResult(0x80040011u);
inline constexpr HRESULT VISA_E_INVALID_RESOURCE_NAME = MakeHResult(0x80040012u);
inline constexpr HRESULT VISA_E_TIMEOUT = MakeHResult(0x80040015u);
inline constexpr HRESULT VISA_E_ATTRIBUTE_NOT_SUPPORTED = MakeHResult(0x8004001Du);
inline constexpr HRESULT VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED = MakeHResult(0x8004001Eu);
inline constexpr HRESULT VISA_E_ATTRIBUTE_READ_ONLY = MakeHResult(0x8004001Fu);
inline constexpr HRESULT VISA_E_INVALID_LOCK_TYPE = MakeHResult(0x80040020u);
inline constexpr HRESULT VISA_E_INVALID_EVENT = MakeHResult(0x80040026u);
inline constexpr HRESULT VISA_E_INVALID_MECHANISM = MakeHResult(0x80040027u);
inline constexpr HRESULT VISA_E_HANDLER_NOT_INSTALLED = MakeHResult(0x80040028u);
inline constexpr HRESULT VISA_E_INVALID_HANDLER_REFERENCE = MakeHResult(0x80040029u);
inline constexpr HRESULT VISA_E_EVENT_NOT_ENABLED = MakeHResult(0x8004002Fu);
inline constexpr HRESULT VISA_E_INVALID_SETUP = MakeHResult(0x8004003Au);
inline constexpr HRESULT VISA_E_IO = MakeHResult(0x8004003Eu);
inline constexpr HRESULT VISA_E_OPERATION_NOT_SUPPORTED = MakeHResult(0x80040067u);
inline constexpr HRESULT VISA_E_RESOURCE_BUSY = MakeHResult(0x80040072u);
inline constexpr HRESULT VISA_E_INVALID_PROTOCOL = MakeHResult(0x80040079u);
inline constexpr HRESULT VISA_E_SESSION_NOT_LOCKED = MakeHResult(0x8004009Cu);
inline constexpr HRESULT VISA_E_CONNECTION_LOST = MakeHResult(0x800400A6u);

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

// A VISA identifier written as its unsigned 32-bit form, held in a LONG.
constexpr LONG VisaId(uint32_t bits) { return static_cast<LONG>(bits); }

// Timeouts in milliseconds; every other value is a finite wait.
inline constexpr LONG VISA_TIMEOUT_IMMEDIATE = 0;
inline constexpr LONG VISA_TIMEOUT_INFINITE = -1;

// HardwareInterfaceType.
inline constexpr SHORT VISA_INTF_GPIB = 1;
inline constexpr SHORT VISA_INTF_VXI = 2;
inline constexpr SHORT VISA_INTF_GPIB_VXI = 3;
inline constexpr SHORT VISA_INTF_ASRL = 4;
inline constexpr SHORT VISA_INTF_PXI = 5;
inline constexpr SHORT VISA_INTF_TCPIP = 6;
inline constexpr SHORT VISA_INTF_USB = 7;

// IOProtocol. The component accepts the normal and the 488.2-strings protocols.
inline constexpr SHORT VISA_PROT_NORMAL = 1;
inline constexpr SHORT VISA_PROT_FDC = 2;
inline constexpr SHORT VISA_PROT_HS488 = 3;
inline constexpr SHORT VISA_PROT_4882_STRS = 4;
inline constexpr SHORT VISA_PROT_USBTMC_VENDOR = 5;

// AssertTrigger protocols.
inline constexpr LONG VISA_TRIG_PROT_DEFAULT = 0;
inline constexpr LONG VISA_TRIG_PROT_ON = 1;
inline constexpr LONG VISA_TRIG_PROT_OFF = 2;
inline constexpr LONG VISA_TRIG_PROT_SYNC = 5;

// Access modes of Open and lock types of LockRsrc (and the lock-state attribute).
inline constexpr LONG VISA_NO_LOCK = 0;
inline constexpr LONG VISA_EXCLUSIVE_LOCK = 1;
inline constexpr LONG VISA_SHARED_LOCK = 2;

// Event types and mechanisms.
inline constexpr LONG VISA_EVENT_IO_COMPLETION = VisaId(0x3FFF2009u);
inline constexpr LONG VISA_EVENT_EXCEPTION = VisaId(0xBFFF200Eu);
inline constexpr LONG VISA_ALL_ENABLED_EVENTS = VisaId(0x3FFF7FFFu);
inline constexpr LONG VISA_QUEUE = 1;
inline constexpr LONG VISA_HANDLER = 2;
inline constexpr LONG VISA_SUSPEND_HANDLER = 4;
inline constexpr LONG VISA_ALL_MECHANISMS = -1;

// Serial line settings (the values of the VISA_ATTR_ASRL_ attributes).
inline constexpr LONG VISA_ASRL_PARITY_NONE = 0;
inline constexpr LONG VISA_ASRL_PARITY_ODD = 1;
inline constexpr LONG VISA_ASRL_PARITY_EVEN = 2;
inline constexpr LONG VISA_ASRL_PARITY_MARK = 3;
inline constexpr LONG VISA_ASRL_PARITY_SPACE = 4;
inline constexpr LONG VISA_ASRL_STOP_ONE = 10;
inline constexpr LONG VISA_ASRL_STOP_TWO = 20;
inline constexpr LONG VISA_ASRL_FLOW_NONE = 0;
inline constexpr LONG VISA_ASRL_FLOW_XON_XOFF = 1;
inline constexpr LONG VISA_ASRL_FLOW_RTS_CTS = 2;
// END modes: of a read (END IN) and of a write with SendEndEnabled (END OUT).
inline constexpr LONG VISA_ASRL_END_NONE = 0;
inline constexpr LONG VISA_ASRL_END_LAST_BIT = 1;  // in only: a byte with the highest data bit set ends the read
inline constexpr LONG VISA_ASRL_END_TERMCHAR = 2;  // out only: the termination character follows the data
inline constexpr LONG VISA_ASRL_END_BREAK = 3;     // out only: a break follows the data

// ---------------------------------------------------------------------------
// Attribute identifiers of GetAttribute and SetAttribute. GetAttribute answers
// VT_BSTR for text, VT_BOOL for switches and VT_UI1, VT_UI2 or VT_UI4 for
// unsigned values of 8, 16 or 32 bits. SetAttribute takes any integer variant
// in range; a signed variant as wide as the attribute stands for its bits (a
// VT_I4 of -1 sets a 32-bit attribute to 0xFFFFFFFF), and a switch takes a
// VT_BOOL or the integers 0 and 1.
// ---------------------------------------------------------------------------

// Every resource.
inline constexpr LONG VISA_ATTR_RSRC_CLASS = VisaId(0xBFFF0001u);       // text, read-only
inline constexpr LONG VISA_ATTR_RSRC_NAME = VisaId(0xBFFF0002u);        // text, read-only
inline constexpr LONG VISA_ATTR_RSRC_LOCK_STATE = VisaId(0x3FFF0004u);  // 32-bit lock type, read-only
inline constexpr LONG VISA_ATTR_MAX_QUEUE_LENGTH = VisaId(0x3FFF0005u); // 32-bit, at least 1, default 50
inline constexpr LONG VISA_ATTR_SEND_END_EN = VisaId(0x3FFF0016u);      // switch
inline constexpr LONG VISA_ATTR_TERMCHAR = VisaId(0x3FFF0018u);         // 8-bit, default 0x0A
inline constexpr LONG VISA_ATTR_TMO_VALUE = VisaId(0x3FFF001Au);        // 32-bit milliseconds, default 2000
inline constexpr LONG VISA_ATTR_IO_PROT = VisaId(0x3FFF001Cu);          // 16-bit protocol
inline constexpr LONG VISA_ATTR_SUPPRESS_END_EN = VisaId(0x3FFF0036u);  // switch, off; a set is not supported
inline constexpr LONG VISA_ATTR_TERMCHAR_EN = VisaId(0x3FFF0038u);      // switch, default off
inline constexpr LONG VISA_ATTR_INTF_TYPE = VisaId(0x3FFF0171u);        // 16-bit, read-only
inline constexpr LONG VISA_ATTR_INTF_NUM = VisaId(0x3FFF0176u);         // 16-bit, read-only
inline constexpr LONG VISA_ATTR_INTF_INST_NAME = VisaId(0xBFFF00E9u);   // text, read-only
inline constexpr LONG VISA_ATTR_RSRC_MANF_NAME = VisaId(0xBFFF0174u);   // text, read-only
inline constexpr LONG VISA_ATTR_RSRC_MANF_ID = VisaId(0x3FFF0175u);     // 16-bit, read-only
// The bytes received and not yet read: those a read kept and those the
// connection holds (32-bit, saturating), read-only, asked without waiting.
inline constexpr LONG VISA_ATTR_AVAIL_NUM = VisaId(0x3FFF00ACu);
// TCPIP sockets.
inline constexpr LONG VISA_ATTR_TCPIP_ADDR = VisaId(0xBFFF0195u);       // text, read-only
inline constexpr LONG VISA_ATTR_TCPIP_HOSTNAME = VisaId(0xBFFF0196u);   // text, read-only
inline constexpr LONG VISA_ATTR_TCPIP_PORT = VisaId(0x3FFF0197u);       // 16-bit, read-only
inline constexpr LONG VISA_ATTR_TCPIP_NODELAY = VisaId(0x3FFF019Au);    // switch, default on
inline constexpr LONG VISA_ATTR_TCPIP_KEEPALIVE = VisaId(0x3FFF019Bu);  // switch, default off
// Serial lines.
inline constexpr LONG VISA_ATTR_ASRL_BAUD = VisaId(0x3FFF0021u);        // 32-bit, default 9600
inline constexpr LONG VISA_ATTR_ASRL_DATA_BITS = VisaId(0x3FFF0022u);   // 16-bit, 5 to 8, default 8
inline constexpr LONG VISA_ATTR_ASRL_PARITY = VisaId(0x3FFF0023u);      // 16-bit VISA_ASRL_PARITY_
inline constexpr LONG VISA_ATTR_ASRL_STOP_BITS = VisaId(0x3FFF0024u);   // 16-bit VISA_ASRL_STOP_
inline constexpr LONG VISA_ATTR_ASRL_FLOW_CNTRL = VisaId(0x3FFF0025u);  // 16-bit VISA_ASRL_FLOW_
inline constexpr LONG VISA_ATTR_ASRL_END_IN = VisaId(0x3FFF00B3u);      // 16-bit END mode, default NONE
inline constexpr LONG VISA_ATTR_ASRL_END_OUT = VisaId(0x3FFF00B4u);     // 16-bit END mode, default NONE

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------

struct IVisaSession;
struct IEventManager;

// The operations every open resource offers: its facts, its timeout, its
// attributes and its locks. The session object also answers IMessage and
// IEventManager for message-based resources, and refuses IAsyncMessage,
// IRegister and ISharedRegister with E_NOINTERFACE.
struct IVisaSession : IUnknown {
  static constexpr IID kIid = {0x7E3A5C10, 0x4B2D, 0x4E8F, {0xA1, 0xC6, 0x3D, 0x9B, 0x52, 0xE0, 0x7F, 0x41}};
  virtual HRESULT get_ResourceName(BSTR* name) = 0;
  virtual HRESULT get_ResourceClass(BSTR* resource_class) = 0;  // "SOCKET", "INSTR"
  virtual HRESULT get_HardwareInterfaceType(SHORT* type) = 0;   // VISA_INTF_
  virtual HRESULT get_HardwareInterfaceNumber(SHORT* number) = 0;
  virtual HRESULT get_HardwareInterfaceName(BSTR* name) = 0;    // "TCPIP0", "ASRL1"
  virtual HRESULT get_ResourceManufacturerName(BSTR* name) = 0;
  virtual HRESULT get_ResourceManufacturerID(SHORT* id) = 0;
  // The I/O timeout in milliseconds (VISA_TIMEOUT_INFINITE waits without limit).
  virtual HRESULT get_Timeout(LONG* milliseconds) = 0;
  virtual HRESULT put_Timeout(LONG milliseconds) = 0;
  // The HRESULT of the session's last operation, success codes included.
  virtual HRESULT get_LastStatus(HRESULT* status) = 0;
  // A new variant holding the attribute's value (the caller clears it).
  virtual HRESULT GetAttribute(LONG attribute, VARIANT* value) = 0;
  // Sets the attribute from value, which stays the caller's.
  virtual HRESULT SetAttribute(LONG attribute, VARIANT value) = 0;
  // Locks the resource (VISA_EXCLUSIVE_LOCK or VISA_SHARED_LOCK), waiting up
  // to timeout milliseconds. A shared lock is joined with requested_key, or
  // with a key made up when it is empty; *access_key receives the key (an
  // empty string for an exclusive lock). Locks nest: each needs an UnlockRsrc.
  virtual HRESULT LockRsrc(LONG lock_type, LONG timeout, BSTR requested_key, BSTR* access_key) = 0;
  // Gives up the most recent lock of this session (exclusive before shared).
  virtual HRESULT UnlockRsrc() = 0;
  // Closes the connection and releases the session's locks; every later
  // operation fails with VISA_E_INVALID_OBJECT. A read or write that waits on
  // another thread is ended at once and fails with VISA_E_INVALID_OBJECT;
  // Close does not wait for its timeout. The final Release also closes.
  virtual HRESULT Close() = 0;

 protected:
  ~IVisaSession() = default;
};

// Finds and opens resources.
struct IResourceManager : IUnknown {
  static constexpr IID kIid = {0xDB8CBF02, 0xD6D3, 0x11D4, {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};
  // Opens "TCPIP[board]::host::port::SOCKET" or "ASRL<n>::INSTR" /
  // "ASRL<device path>::INSTR" (any case). access_mode is VISA_NO_LOCK, or a
  // lock type taken at once; open_timeout bounds the connection in
  // milliseconds; option_string is ignored.
  virtual HRESULT Open(BSTR resource_name, LONG access_mode, LONG open_timeout, BSTR option_string,
                       IVisaSession** session) = 0;

 protected:
  ~IResourceManager() = default;
};

// Byte transfers of a message-based resource.
struct IMessage : IUnknown {
  static constexpr IID kIid = {0xDB8CBF05, 0xD6D3, 0x11D4, {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};
  // Reads at most count bytes into a new one-dimensional VT_UI1 array. The read
  // ends after the termination character while it is enabled
  // (VISA_S_TERMINATION_CHARACTER), with count bytes (VISA_S_MAX_COUNT), or
  // with a message the peer ended by closing (S_OK). The timeout bounds the
  // whole read: once it has passed, the read takes only what had arrived by
  // then, and fails with VISA_E_TIMEOUT unless that ends it. A timeout keeps
  // the bytes received for the next read.
  virtual HRESULT Read(LONG count, SAFEARRAY** data) = 0;
  // As Read, the bytes as text (each byte one character).
  virtual HRESULT ReadString(LONG count, BSTR* text) = 0;
  // Sends the first count bytes of a one-dimensional byte array.
  virtual HRESULT Write(SAFEARRAY* data, LONG count, LONG* written) = 0;
  // Sends the text, one byte a character (characters above U+00FF become '?').
  virtual HRESULT WriteString(BSTR text, LONG* written) = 0;
  // Discards pending input (with 488.2 strings, also sends "*CLS\n").
  virtual HRESULT Clear() = 0;
  // With 488.2 strings: drops the input that came before, sends "*STB?\n"
  // and reads the status byte from the answer.
  virtual HRESULT ReadSTB(SHORT* status_byte) = 0;
  // With 488.2 strings and VISA_TRIG_PROT_DEFAULT: sends "*TRG\n".
  virtual HRESULT AssertTrigger(LONG trigger_protocol) = 0;
  virtual HRESULT get_TerminationCharacter(BYTE* character) = 0;
  virtual HRESULT put_TerminationCharacter(BYTE character) = 0;
  virtual HRESULT get_TerminationCharacterEnabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT put_TerminationCharacterEnabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT get_SendEndEnabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT put_SendEndEnabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT get_IOProtocol(SHORT* protocol) = 0;  // VISA_PROT_
  virtual HRESULT put_IOProtocol(SHORT protocol) = 0;

 protected:
  ~IMessage() = default;
};

// Asynchronous transfers (not offered by message-based resources here).
struct IAsyncMessage : IUnknown {
  static constexpr IID kIid = {0xDB8CBF06, 0xD6D3, 0x11D4, {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};
  // Starts a read of count bytes; the data arrives with the I/O-completion event.
  virtual HRESULT ReadAsync(LONG count, LONG* job_id) = 0;
  // Starts writing the first count bytes of the byte array *data. The array
  // stays the caller's, who destroys it after the call whatever the result,
  // unless the component takes it over for a transfer that outlives the call:
  // it then sets *data to null and destroys the array when the transfer ends.
  virtual HRESULT WriteAsync(SAFEARRAY** data, LONG count, LONG* job_id) = 0;

 protected:
  ~IAsyncMessage() = default;
};

// Register access of memory-mapped resources (not offered by message-based
// resources here). Spaces, widths and offsets are VISA's; offsets are 32-bit.
struct IRegister : IUnknown {
  static constexpr IID kIid = {0xDB8CBF07, 0xD6D3, 0x11D4, {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};
  virtual HRESULT In8(SHORT space, LONG offset, BYTE* value) = 0;
  virtual HRESULT In16(SHORT space, LONG offset, SHORT* value) = 0;
  virtual HRESULT In32(SHORT space, LONG offset, LONG* value) = 0;
  virtual HRESULT Out8(SHORT space, LONG offset, BYTE value) = 0;
  virtual HRESULT Out16(SHORT space, LONG offset, SHORT value) = 0;
  virtual HRESULT Out32(SHORT space, LONG offset, LONG value) = 0;
  // Reads count elements into a new array.
  virtual HRESULT MoveIn8(SHORT space, LONG offset, LONG count, SAFEARRAY** data) = 0;
  virtual HRESULT MoveIn16(SHORT space, LONG offset, LONG count, SAFEARRAY** data) = 0;
  virtual HRESULT MoveIn32(SHORT space, LONG offset, LONG count, SAFEARRAY** data) = 0;
  virtual HRESULT MoveOut8(SHORT space, LONG offset, LONG count, SAFEARRAY* data) = 0;
  virtual HRESULT MoveOut16(SHORT space, LONG offset, LONG count, SAFEARRAY* data) = 0;
  virtual HRESULT MoveOut32(SHORT space, LONG offset, LONG count, SAFEARRAY* data) = 0;
  virtual HRESULT Move(SHORT source_space, LONG source_offset, SHORT source_width, SHORT destination_space,
                       LONG destination_offset, SHORT destination_width, LONG length) = 0;
  virtual HRESULT get_SourceBigEndian(VARIANT_BOOL* big_endian) = 0;
  virtual HRESULT put_SourceBigEndian(VARIANT_BOOL big_endian) = 0;
  virtual HRESULT get_DestinationBigEndian(VARIANT_BOOL* big_endian) = 0;
  virtual HRESULT put_DestinationBigEndian(VARIANT_BOOL big_endian) = 0;
  virtual HRESULT get_SourceIncrement(LONG* increment) = 0;
  virtual HRESULT put_SourceIncrement(LONG increment) = 0;
  virtual HRESULT get_DestinationIncrement(LONG* increment) = 0;
  virtual HRESULT put_DestinationIncrement(LONG increment) = 0;

 protected:
  ~IRegister() = default;
};

// Shared memory of a memory-mapped resource (not offered by message-based resources here).
struct ISharedRegister : IUnknown {
  static constexpr IID kIid = {0xDB8CBF08, 0xD6D3, 0x11D4, {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};
  virtual HRESULT AllocateMemory(LONG size, LONG* offset) = 0;
  virtual HRESULT FreeMemory(LONG offset) = 0;

 protected:
  ~ISharedRegister() = default;
};

// An event taken from the queue by WaitOnEvent.
struct IVisaEvent : IUnknown {
  static constexpr IID kIid = {0x7E3A5C11, 0x4B2D, 0x4E8F, {0xA1, 0xC6, 0x3D, 0x9B, 0x52, 0xE0, 0x7F, 0x41}};
  virtual HRESULT get_Type(LONG* event_type) = 0;
  virtual HRESULT Close() = 0;

 protected:
  ~IVisaEvent() = default;
};

// A client's handler of events delivered by the handler mechanism.
struct IEventHandler : IUnknown {
  static constexpr IID kIid = {0x7E3A5C12, 0x4B2D, 0x4E8F, {0xA1, 0xC6, 0x3D, 0x9B, 0x52, 0xE0, 0x7F, 0x41}};
  virtual HRESULT HandleEvent(IEventManager* session, IVisaEvent* event, LONG user_handle) = 0;

 protected:
  ~IEventHandler() = default;
};

// Event enabling, queueing and handlers of a session. Event types are
// VISA_EVENT_IO_COMPLETION and VISA_EVENT_EXCEPTION (VISA_ALL_ENABLED_EVENTS
// also for DisableEvent, DiscardEvents and WaitOnEvent); the exception event
// takes only the handler mechanism. The custom event type is not used.
struct IEventManager : IUnknown {
  static constexpr IID kIid = {0xDB8CBF14, 0xD6D3, 0x11D4, {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};
  virtual HRESULT get_MaximumQueueLength(LONG* length) = 0;
  virtual HRESULT put_MaximumQueueLength(LONG length) = 0;
  // VISA_S_EVENT_ALREADY_ENABLED when a mechanism asked for was already on.
  // The handler mechanisms need an installed handler.
  virtual HRESULT EnableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) = 0;
  // VISA_S_EVENT_ALREADY_DISABLED when none of the mechanisms was on.
  virtual HRESULT DisableEvent(LONG event_type, LONG mechanism, LONG custom_event_type) = 0;
  // VISA_S_QUEUE_EMPTY when nothing was waiting.
  virtual HRESULT DiscardEvents(LONG event_type, LONG mechanism, LONG custom_event_type) = 0;
  virtual HRESULT InstallHandler(LONG event_type, IEventHandler* handler, LONG user_handle,
                                 LONG custom_event_type) = 0;
  virtual HRESULT UninstallHandler(LONG event_type, LONG user_handle, LONG custom_event_type) = 0;
  // Waits up to timeout milliseconds for a queued event of the type, which must
  // be enabled for the queue mechanism.
  virtual HRESULT WaitOnEvent(LONG timeout, LONG event_type, LONG custom_event_type, IVisaEvent** event) = 0;

 protected:
  ~IEventManager() = default;
};

// Formatted I/O over a message interface; here it only holds that interface.
struct IFormattedIO488 : IUnknown {
  static constexpr IID kIid = {0xDB8CBF1A, 0xD6D3, 0x11D4, {0xAA, 0x51, 0x00, 0xA0, 0x24, 0xEE, 0x30, 0xBD}};
  virtual HRESULT get_IO(IMessage** io) = 0;
  // Holds a reference to io (null lets it go).
  virtual HRESULT putref_IO(IMessage* io) = 0;

 protected:
  ~IFormattedIO488() = default;
};
