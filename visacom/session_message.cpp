// IMessage of the session: byte transfers and the 488.2-strings exchanges.
#include <cstring>

#include "platform/text_encoding.h"
#include "visacom/session_frame.h"
#include "visacom/status_byte_reply.h"

namespace visacom {
namespace {

// A status byte reply is a short line; a longer one is refused unread.
constexpr size_t kStatusReplyLimit = 64;

[[gnu::noinline]] HRESULT RefuseCount(LONG count) {
  return Fail(E_INVALIDARG, L"The count " + std::to_wstring(count) + L" is negative.");
}

HRESULT CheckCount(LONG count) { return count < 0 ? RefuseCount(count) : S_OK; }

// The bytes of a one-dimensional byte array.
HRESULT ArrayBytes(SAFEARRAY* data, std::span<const BYTE>* bytes) {
  // The descriptor's fields are read in place: a write asks no function of the array.
  if (data->cDims != 1 || (data->vt != VT_UI1 && data->vt != VT_I1)) {
    return Fail(E_INVALIDARG, L"The data is not a one-dimensional byte array.");
  }
  *bytes = std::span<const BYTE>(static_cast<const BYTE*>(data->pvData), data->rgsabound[0].cElements);
  return S_OK;
}

// The rows of the attributes every transfer reads, found once, so that a
// transfer looks none of them up.
struct TransferRows {
  size_t timeout = RowOf(VISA_ATTR_TMO_VALUE);
  size_t termination_enabled = RowOf(VISA_ATTR_TERMCHAR_EN);
  size_t termination_character = RowOf(VISA_ATTR_TERMCHAR);
  size_t send_end = RowOf(VISA_ATTR_SEND_END_EN);
  size_t end_in = RowOf(VISA_ATTR_ASRL_END_IN);
  size_t data_bits = RowOf(VISA_ATTR_ASRL_DATA_BITS);

  static size_t RowOf(LONG attribute) {
    const AttributeRow* row = nullptr;
    FindAttribute(attribute, kEveryClass, &row);
    return RowIndex(*row);
  }
};

const TransferRows& Rows() {
  static const TransferRows rows;
  return rows;
}

}  // namespace

CDeadline CSession::IoDeadline() const { return CDeadline::After(static_cast<LONG>(numbers_[Rows().timeout])); }

ReadStops CSession::Stops() const {
  const TransferRows& rows = Rows();
  ReadStops stops;
  stops.termination_enabled = numbers_[rows.termination_enabled] != 0;
  stops.termination_character = static_cast<BYTE>(numbers_[rows.termination_character]);
  if (address_.kind == ResourceKind::Serial && numbers_[rows.end_in] == VISA_ASRL_END_LAST_BIT) {
    stops.end_bit_mask = static_cast<BYTE>(1u << (numbers_[rows.data_bits] - 1));
  }
  return stops;
}

HRESULT CSession::ReadBytes(LONG count, std::vector<BYTE>* bytes) {
  RETURN_IF_FAILED(CheckCount(count));
  return reader_.Read(static_cast<size_t>(count), Stops(), IoDeadline(), bytes);
}

HRESULT CSession::WriteBytes(std::span<const BYTE> bytes, LONG* written) {
  const CDeadline deadline = IoDeadline();
  size_t sent = 0;
  RETURN_IF_FAILED(channel_->Send(bytes, deadline, &sent));
  if (numbers_[Rows().send_end] != 0) RETURN_IF_FAILED(channel_->SendEnd(deadline));
  if (written) *written = static_cast<LONG>(sent);
  return S_OK;
}

HRESULT CSession::Read(LONG count, SAFEARRAY** data) {
  return RunIo([&]() -> HRESULT {
    if (!data) return E_POINTER;
    *data = nullptr;
    RETURN_IF_FAILED(CheckCount(count));
    // The bytes go from the reader straight into the array; without memory
    // for it they stay in the reader for the next read.
    size_t length = 0;
    const HRESULT hr = reader_.ReadLength(static_cast<size_t>(count), Stops(), IoDeadline(), &length);
    RETURN_IF_FAILED(hr);
    SAFEARRAY* const array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(length));
    if (!array) return E_OUTOFMEMORY;
    reader_.TakeInto(std::span<BYTE>(static_cast<BYTE*>(array->pvData), length));
    *data = array;
    return hr;
  });
}

HRESULT CSession::ReadString(LONG count, BSTR* text) {
  return RunIo([&]() -> HRESULT {
    if (!text) return E_POINTER;
    *text = nullptr;
    std::vector<BYTE> bytes;
    const HRESULT hr = ReadBytes(count, &bytes);
    RETURN_IF_FAILED(hr);
    const std::wstring wide = NarrowToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    *text = SysAllocStringLen(wide.data(), static_cast<ULONG>(wide.size()));
    return *text ? hr : E_OUTOFMEMORY;
  });
}

HRESULT CSession::Write(SAFEARRAY* data, LONG count, LONG* written) {
  return RunIo([&]() -> HRESULT {
    if (!data) return E_POINTER;
    RETURN_IF_FAILED(CheckCount(count));
    std::span<const BYTE> bytes;
    RETURN_IF_FAILED(ArrayBytes(data, &bytes));
    if (static_cast<size_t>(count) > bytes.size()) {
      return Fail(E_INVALIDARG, L"The count " + std::to_wstring(count) + L" is larger than the array (" +
                                    std::to_wstring(bytes.size()) + L" bytes).");
    }
    return WriteBytes(bytes.first(static_cast<size_t>(count)), written);
  });
}

HRESULT CSession::WriteString(BSTR text, LONG* written) {
  return RunIo([&]() -> HRESULT {
    const std::string bytes = WideToNarrow(BstrView(text));
    return WriteBytes(std::span<const BYTE>(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), written);
  });
}

HRESULT CSession::RequireStringsProtocol() const {
  if (Number(VISA_ATTR_IO_PROT) == static_cast<ULONG>(VISA_PROT_4882_STRS)) return S_OK;
  return Fail(VISA_E_INVALID_SETUP, L"This operation needs the 488.2-strings I/O protocol (IOProtocol 4).");
}

HRESULT CSession::SendCommand(std::string_view command, const CDeadline& deadline) {
  size_t sent = 0;
  return channel_->Send(std::span<const BYTE>(reinterpret_cast<const BYTE*>(command.data()), command.size()),
                        deadline, &sent);
}

HRESULT CSession::DropUnreadInput(const CDeadline& deadline) {
  // Bytes kept from a read are input found as much as bytes in the connection.
  const bool kept = reader_.DiscardPending();
  return channel_->DiscardInput(deadline, kept);
}

HRESULT CSession::Clear() {
  return RunIo([&]() -> HRESULT {
    // Input that keeps arriving holds the clear only until its deadline; the
    // clear goes out all the same.
    const CDeadline deadline = IoDeadline();
    RETURN_IF_FAILED(DropUnreadInput(deadline));
    if (Number(VISA_ATTR_IO_PROT) != static_cast<ULONG>(VISA_PROT_4882_STRS)) return S_OK;
    return SendCommand("*CLS\n", deadline);
  });
}

HRESULT CSession::ReadSTB(SHORT* status_byte) {
  return RunIo([&]() -> HRESULT {
    if (!status_byte) return E_POINTER;
    RETURN_IF_FAILED(RequireStringsProtocol());
    // The status byte is the answer to this request, never a line that came
    // before it: all of those are dropped first, however many, and the
    // request goes out only once they are seen to have ended, before the
    // timeout. With nothing left over it goes out at once: a line that comes
    // after it cannot be told from the answer, so waiting would not help.
    const CDeadline deadline = IoDeadline();
    const HRESULT dropped = DropUnreadInput(deadline);
    RETURN_IF_FAILED(dropped);
    if (dropped == S_FALSE) {
      return Fail(VISA_E_TIMEOUT, L"Earlier input had not ended by the timeout; no status byte was asked for.");
    }
    RETURN_IF_FAILED(SendCommand("*STB?\n", deadline));
    ReadStops line;
    line.termination_enabled = true;
    std::vector<BYTE> reply;
    const HRESULT hr = reader_.Read(kStatusReplyLimit, line, deadline, &reply);
    RETURN_IF_FAILED(hr);
    if (hr == VISA_S_MAX_COUNT) return Fail(VISA_E_IO, L"The status byte reply is longer than a status byte.");
    return ParseStatusByte(reply, status_byte);
  });
}

HRESULT CSession::AssertTrigger(LONG trigger_protocol) {
  return RunIo([&]() -> HRESULT {
    RETURN_IF_FAILED(RequireStringsProtocol());
    if (trigger_protocol != VISA_TRIG_PROT_DEFAULT) {
      return Fail(VISA_E_INVALID_PROTOCOL,
                  L"The trigger protocol " + std::to_wstring(trigger_protocol) + L" is not supported here.");
    }
    return SendCommand("*TRG\n", IoDeadline());
  });
}

HRESULT CSession::get_TerminationCharacter(BYTE* character) {
  return GetNumber(IidOf<IMessage>(), VISA_ATTR_TERMCHAR, character);
}
HRESULT CSession::put_TerminationCharacter(BYTE character) {
  return PutNumber(IidOf<IMessage>(), VISA_ATTR_TERMCHAR, VT_UI1, character);
}
HRESULT CSession::get_TerminationCharacterEnabled(VARIANT_BOOL* enabled) {
  return GetSwitch(IidOf<IMessage>(), VISA_ATTR_TERMCHAR_EN, enabled);
}
HRESULT CSession::put_TerminationCharacterEnabled(VARIANT_BOOL enabled) {
  return PutNumber(IidOf<IMessage>(), VISA_ATTR_TERMCHAR_EN, VT_BOOL, enabled);
}
HRESULT CSession::get_SendEndEnabled(VARIANT_BOOL* enabled) {
  return GetSwitch(IidOf<IMessage>(), VISA_ATTR_SEND_END_EN, enabled);
}
HRESULT CSession::put_SendEndEnabled(VARIANT_BOOL enabled) {
  return PutNumber(IidOf<IMessage>(), VISA_ATTR_SEND_END_EN, VT_BOOL, enabled);
}
HRESULT CSession::get_IOProtocol(SHORT* protocol) { return GetNumber(IidOf<IMessage>(), VISA_ATTR_IO_PROT, protocol); }
HRESULT CSession::put_IOProtocol(SHORT protocol) {
  return PutNumber(IidOf<IMessage>(), VISA_ATTR_IO_PROT, VT_I2, protocol);
}

}  // namespace visacom
