/*
 * Implements a fake VISA-COM session object for the iosession tests. Its interface methods either
 * answer fixed values, replay fields the test has set, or return E_NOTIMPL, and most of them
 * append one text line to `log` through Log and the Call formatter. QueryInterface hands out the
 * register, shared-register and asynchronous interfaces only while their offers_ flags are set.
 * Read consumes the scripted `reads` queue from the front and splits any entry longer than the
 * requested count. CAttachedVisaComSession::Open initializes the generic session before it
 * attaches the fake.
 */
#include "tests/iosession/fake_visa_com_support.h"

#include <algorithm>
#include <cstring>

namespace iosession_test {

namespace {

// Builds "name(a,b,c)" with a comma fold. The separator starts empty and becomes "," after the
// first argument, so Call("In8", 1, 16) gives "In8(1,16)" and a call with no arguments gives
// "name()". Every argument goes through std::to_string, so BYTE and SHORT values print as numbers,
// not characters.
template <class... A>
std::string Call(const char* name, A... args) {
  std::string text = std::string(name) + "(";
  const char* separator = "";
  ((text += separator, text += std::to_string(args), separator = ","), ...);
  return text + ")";
}

// Allocates a new BSTR from `value` and stores it in *out; the caller owns it. The return is
// always S_OK.
HRESULT Text(const wchar_t* value, BSTR* out) {
  *out = SysAllocString(value);
  return S_OK;
}

}  // namespace

CFakeVisaComObject::CFakeVisaComObject() = default;
CFakeVisaComObject::~CFakeVisaComObject() = default;

// Returns S_OK so that methods whose only job is logging can end with `return Log(...)`.
HRESULT CFakeVisaComObject::Log(std::string call) {
  log.push_back(std::move(call));
  return S_OK;
}

HRESULT CFakeVisaComObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The checks are independent, each one overwriting *object when it matches. An unmatched iid
  // leaves *object null, which yields E_NOINTERFACE. IUnknown resolves to the IVisaSession base.
  // No AddRef is made, in line with the non-counting AddRef and Release.
  if (iid == IidOf<IUnknown>() || iid == IidOf<IVisaSession>()) *object = static_cast<IVisaSession*>(this);
  if (iid == IidOf<IMessage>()) *object = static_cast<IMessage*>(this);
  if (iid == IidOf<IEventManager>()) *object = static_cast<IEventManager*>(this);
  // With offers_register cleared, the caller sees no IRegister even though the class derives from
  // it. The next two lines apply the same rule to their flags.
  if (iid == IidOf<IRegister>() && offers_register) *object = static_cast<IRegister*>(this);
  if (iid == IidOf<ISharedRegister>() && offers_shared_register) *object = static_cast<ISharedRegister*>(this);
  if (iid == IidOf<IAsyncMessage>() && offers_async) *object = static_cast<IAsyncMessage*>(this);
  return *object ? S_OK : E_NOINTERFACE;
}

HRESULT CFakeVisaComObject::get_ResourceName(BSTR* name) { return Text(L"PXI0::3::INSTR", name); }
HRESULT CFakeVisaComObject::get_ResourceClass(BSTR* resource_class) { return Text(L"INSTR", resource_class); }
HRESULT CFakeVisaComObject::get_HardwareInterfaceType(SHORT* type) {
  *type = VISA_INTF_PXI;
  return S_OK;
}
HRESULT CFakeVisaComObject::get_HardwareInterfaceNumber(SHORT* number) {
  *number = -2;  // 0xFFFE
  return S_OK;
}
HRESULT CFakeVisaComObject::get_HardwareInterfaceName(BSTR* name) { return Text(L"PXI0", name); }
HRESULT CFakeVisaComObject::get_ResourceManufacturerName(BSTR* name) { return Text(L"Maker", name); }
HRESULT CFakeVisaComObject::get_ResourceManufacturerID(SHORT* id) {
  *id = 0x0FFF;
  return S_OK;
}
HRESULT CFakeVisaComObject::get_Timeout(LONG*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::put_Timeout(LONG) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::get_LastStatus(HRESULT* status) {
  *status = VISA_S_MAX_COUNT;
  return S_OK;
}
// The call is logged even when it fails. A failing attribute_result returns before `value` is
// touched. Otherwise attribute_value is copied into `value` and attribute_result is returned,
// which may be a success code other than S_OK.
HRESULT CFakeVisaComObject::GetAttribute(LONG attribute, VARIANT* value) {
  Log(Call("GetAttribute", attribute));
  if (FAILED(attribute_result)) return attribute_result;
  VariantCopy(value, &attribute_value);
  return attribute_result;
}
HRESULT CFakeVisaComObject::SetAttribute(LONG attribute, VARIANT value) {
  // Only VT_I4, VT_I8 and VT_BSTR print their value. Any other type logs its vt number, e.g.
  // "SetAttribute(5,vt 11)". BSTR text is narrowed one wide character at a time by the std::string
  // iterator constructor.
  std::string call = "SetAttribute(" + std::to_string(attribute) + ",";
  switch (value.vt) {
    case VT_I4: call += "VT_I4," + std::to_string(value.lVal); break;
    case VT_I8: call += "VT_I8," + std::to_string(value.llVal); break;
    case VT_BSTR: call += "VT_BSTR," + std::string(BstrView(value.bstrVal).begin(), BstrView(value.bstrVal).end()); break;
    default: call += "vt " + std::to_string(value.vt); break;
  }
  return Log(call + ")");
}
HRESULT CFakeVisaComObject::LockRsrc(LONG, LONG, BSTR, BSTR*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::UnlockRsrc() { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::Close() { return S_OK; }

// Example: reads = [{S_OK, "abcdef"}] and Read(4). The call logs "Read(4)", pops the entry and
// computes length = min(6, 4) = 4, so the array holds "abcd". It then puts {S_OK, "ef"} back at
// the front and returns VISA_S_MAX_COUNT. A following Read(4) returns "ef" with S_OK.
HRESULT CFakeVisaComObject::Read(LONG count, SAFEARRAY** data) {
  Log(Call("Read", count));
  if (reads.empty()) return E_NOTIMPL;
  ScriptedRead next = reads.front();
  reads.erase(reads.begin());
  // A failing scripted status returns before any array is created, leaving *data as the caller
  // passed it.
  if (FAILED(next.status)) return next.status;
  // A negative count is clamped to 0. That gives an empty array and pushes the whole entry back
  // with VISA_S_MAX_COUNT, unless the entry itself is empty.
  const size_t length = std::min(next.bytes.size(), static_cast<size_t>(std::max<LONG>(count, 0)));
  *data = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
  if (length > 0) std::memcpy((*data)->pvData, next.bytes.data(), length);
  if (length < next.bytes.size()) {
    // Reinserting at the front keeps the queue order. Copying the status means the final chunk
    // still answers the scripted status.
    reads.insert(reads.begin(), ScriptedRead{next.status, next.bytes.substr(length)});
    return VISA_S_MAX_COUNT;
  }
  return next.status;
}
HRESULT CFakeVisaComObject::ReadString(LONG, BSTR*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::Write(SAFEARRAY*, LONG, LONG*) { return E_NOTIMPL; }
// Reports the full wide length as written and logs the text narrowed per character.
HRESULT CFakeVisaComObject::WriteString(BSTR text, LONG* written) {
  const std::wstring_view wide = BstrView(text);
  *written = static_cast<LONG>(wide.size());
  return Log("WriteString(" + std::string(wide.begin(), wide.end()) + ")");
}
HRESULT CFakeVisaComObject::Clear() { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::ReadSTB(SHORT*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::AssertTrigger(LONG trigger_protocol) { return Log(Call("AssertTrigger", trigger_protocol)); }
HRESULT CFakeVisaComObject::get_TerminationCharacter(BYTE*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::put_TerminationCharacter(BYTE) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::get_TerminationCharacterEnabled(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::put_TerminationCharacterEnabled(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::get_SendEndEnabled(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::put_SendEndEnabled(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::get_IOProtocol(SHORT* protocol) {
  *protocol = io_protocol;
  return S_OK;
}
// The stored value is what get_IOProtocol answers on the next call.
HRESULT CFakeVisaComObject::put_IOProtocol(SHORT protocol) {
  io_protocol = protocol;
  return Log(Call("put_IOProtocol", protocol));
}

HRESULT CFakeVisaComObject::get_MaximumQueueLength(LONG*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::put_MaximumQueueLength(LONG) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::EnableEvent(LONG event_type, LONG mechanism, LONG custom) {
  return Log(Call("EnableEvent", event_type, mechanism, custom));
}
HRESULT CFakeVisaComObject::DisableEvent(LONG event_type, LONG mechanism, LONG custom) {
  return Log(Call("DisableEvent", event_type, mechanism, custom));
}
HRESULT CFakeVisaComObject::DiscardEvents(LONG event_type, LONG mechanism, LONG custom) {
  return Log(Call("DiscardEvents", event_type, mechanism, custom));
}
// The handler pointer is neither logged nor kept; only the event type, user handle and custom type
// appear in the log.
HRESULT CFakeVisaComObject::InstallHandler(LONG event_type, IEventHandler*, LONG user_handle, LONG custom) {
  return Log(Call("InstallHandler", event_type, user_handle, custom));
}
HRESULT CFakeVisaComObject::UninstallHandler(LONG event_type, LONG user_handle, LONG custom) {
  return Log(Call("UninstallHandler", event_type, user_handle, custom));
}
HRESULT CFakeVisaComObject::WaitOnEvent(LONG timeout, LONG event_type, LONG custom, IVisaEvent**) {
  return Log(Call("WaitOnEvent", timeout, event_type, custom));
}

HRESULT CFakeVisaComObject::In8(SHORT space, LONG offset, BYTE* value) {
  *value = 0xA5;
  return Log(Call("In8", space, offset));
}
HRESULT CFakeVisaComObject::In16(SHORT space, LONG offset, SHORT* value) {
  *value = 0x1234;
  return Log(Call("In16", space, offset));
}
HRESULT CFakeVisaComObject::In32(SHORT space, LONG offset, LONG* value) {
  *value = 0x12345678;
  return Log(Call("In32", space, offset));
}
HRESULT CFakeVisaComObject::Out8(SHORT space, LONG offset, BYTE value) { return Log(Call("Out8", space, offset, value)); }
HRESULT CFakeVisaComObject::Out16(SHORT space, LONG offset, SHORT value) {
  return Log(Call("Out16", space, offset, value));
}
HRESULT CFakeVisaComObject::Out32(SHORT space, LONG offset, LONG value) {
  return Log(Call("Out32", space, offset, value));
}

// The array size comes from returned_elements, not `count`, which is only logged. Each element is
// zeroed across its full cbElements width before its first byte is set.
HRESULT CFakeVisaComObject::MoveIn(const char* name, VARTYPE vt, SHORT space, LONG offset, LONG count,
                                   SAFEARRAY** data) {
  Log(Call(name, space, offset, count));
  *data = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(returned_elements));
  // Element i holds i + 1 in every width.
  for (LONG i = 0; i < returned_elements; ++i) {
    std::memset(static_cast<BYTE*>((*data)->pvData) + i * (*data)->cbElements, 0, (*data)->cbElements);
    // Only the lowest-addressed byte is written, so with returned_elements = 3, MoveIn8 gives
    // bytes 1,2,3. From i = 255 on, the byte wraps to 0.
    static_cast<BYTE*>((*data)->pvData)[i * (*data)->cbElements] = static_cast<BYTE>(i + 1);
  }
  return S_OK;
}
// Logs the first byte of each element after a colon, each followed by a space. On a little-endian
// host, MoveOut16(1,0,2) with elements 0x0102 and 3 logs "MoveOut16(1,0,2):2 3 ". The result is
// transfer_success whatever the data.
HRESULT CFakeVisaComObject::MoveOut(const char* name, SHORT space, LONG offset, LONG count, SAFEARRAY* data) {
  std::string call = Call(name, space, offset, count) + ":";
  // The loop bound comes from the array's own bounds, not the `count` argument.
  for (ULONG i = 0; i < data->rgsabound[0].cElements; ++i) {
    call += std::to_string(static_cast<BYTE*>(data->pvData)[i * data->cbElements]) + " ";
  }
  Log(call);
  return transfer_success;
}
HRESULT CFakeVisaComObject::MoveIn8(SHORT space, LONG offset, LONG count, SAFEARRAY** data) {
  return MoveIn("MoveIn8", VT_UI1, space, offset, count, data);
}
HRESULT CFakeVisaComObject::MoveIn16(SHORT space, LONG offset, LONG count, SAFEARRAY** data) {
  return MoveIn("MoveIn16", VT_UI2, space, offset, count, data);
}
HRESULT CFakeVisaComObject::MoveIn32(SHORT space, LONG offset, LONG count, SAFEARRAY** data) {
  return MoveIn("MoveIn32", VT_UI4, space, offset, count, data);
}
HRESULT CFakeVisaComObject::MoveOut8(SHORT space, LONG offset, LONG count, SAFEARRAY* data) {
  return MoveOut("MoveOut8", space, offset, count, data);
}
HRESULT CFakeVisaComObject::MoveOut16(SHORT space, LONG offset, LONG count, SAFEARRAY* data) {
  return MoveOut("MoveOut16", space, offset, count, data);
}
HRESULT CFakeVisaComObject::MoveOut32(SHORT space, LONG offset, LONG count, SAFEARRAY* data) {
  return MoveOut("MoveOut32", space, offset, count, data);
}
HRESULT CFakeVisaComObject::Move(SHORT source_space, LONG source_offset, SHORT source_width, SHORT destination_space,
                                 LONG destination_offset, SHORT destination_width, LONG length) {
  return Log(Call("Move", source_space, source_offset, source_width, destination_space, destination_offset,
                  destination_width, length));
}
HRESULT CFakeVisaComObject::get_SourceBigEndian(VARIANT_BOOL* big_endian) {
  *big_endian = source_big_endian_;
  return S_OK;
}
// Stored so get_SourceBigEndian answers it back. The destination flag below is only logged.
HRESULT CFakeVisaComObject::put_SourceBigEndian(VARIANT_BOOL big_endian) {
  source_big_endian_ = big_endian;
  return Log(Call("put_SourceBigEndian", big_endian));
}
HRESULT CFakeVisaComObject::get_DestinationBigEndian(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::put_DestinationBigEndian(VARIANT_BOOL big_endian) {
  return Log(Call("put_DestinationBigEndian", big_endian));
}
HRESULT CFakeVisaComObject::get_SourceIncrement(LONG*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::put_SourceIncrement(LONG increment) { return Log(Call("put_SourceIncrement", increment)); }
HRESULT CFakeVisaComObject::get_DestinationIncrement(LONG*) { return E_NOTIMPL; }
HRESULT CFakeVisaComObject::put_DestinationIncrement(LONG) { return E_NOTIMPL; }

// Answers allocated_offset for any size.
HRESULT CFakeVisaComObject::AllocateMemory(LONG size, LONG* offset) {
  *offset = allocated_offset;
  return Log(Call("AllocateMemory", size));
}
HRESULT CFakeVisaComObject::FreeMemory(LONG offset) { return Log(Call("FreeMemory", offset)); }

// Job ids are fixed, 7 here and 8 for WriteAsync, whatever the count.
HRESULT CFakeVisaComObject::ReadAsync(LONG count, LONG* job_id) {
  *job_id = 7;
  return Log(Call("ReadAsync", count));
}
HRESULT CFakeVisaComObject::WriteAsync(SAFEARRAY** data, LONG count, LONG* job_id) {
  *job_id = 8;
  // Drops any array kept from an earlier WriteAsync, so `written` reflects only the latest call.
  written.Reset();
  if (takes_written_array) {
    *written.ReleaseAndGetAddressOf() = *data;  // the transfer owns the array from here
    *data = nullptr;
  } else {
    // Copies cElements bytes into a new VT_UI1 vector and leaves the caller's array with the
    // caller.
    const ULONG size = (*data)->rgsabound[0].cElements;
    *written.ReleaseAndGetAddressOf() = SafeArrayCreateVector(VT_UI1, 0, size);
    if (size > 0) std::memcpy(written.Get()->pvData, (*data)->pvData, size);
  }
  // Logged after the array has been handled; `count` is only logged, never used to size anything.
  Log(Call("WriteAsync", count));
  return transfer_success;
}

// Initialize runs first with a fixed resource name and this object's poller and enum formatter. If
// it fails, RETURN_IF_FAILED returns before anything is attached. A null `object` leaves the
// session open with no VISA-COM interfaces attached.
HRESULT CAttachedVisaComSession::Open(CFakeVisaComObject* object, IErrorReporter& reporter) {
  RETURN_IF_FAILED(CIoSession::Initialize(L"PXI0::3::INSTR", &poller_, &reporter, &enums_));
  return object ? AttachVisaComSession(object) : S_OK;
}

}  // namespace iosession_test
