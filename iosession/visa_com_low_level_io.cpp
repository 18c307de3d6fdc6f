// The raw byte transfers, the timeout and the termination switches of the
// VISA-COM session, over the message interface of the open resource.
#include <algorithm>
#include <cstring>

#include "iosession/timeout_scope.h"
#include "iosession/visa_com_session.h"

namespace {

// VISA-COM's read statuses in the session's terms: the termination character
// keeps its own status (block data read on past it), the count stop means
// more data follow. Everything else, its timeout included, passes unchanged.
HRESULT TranslateReadStatus(HRESULT hr) {
  if (hr == VISA_S_TERMINATION_CHARACTER) return S_TERM_CHAR;
  if (hr == VISA_S_MAX_COUNT) return S_MORE_DATA;
  return hr;
}

// A byte array over the caller's bytes for the length of one call, so a write
// allocates and copies nothing: its descriptor lives here, and it is locked,
// so no callee can destroy or resize it.
class CBorrowedBytes {
 public:
  CBorrowedBytes(const BYTE* bytes, ULONG count) : bound_{count, 0} {
    array_.cDims = 1;
    array_.cbElements = 1;
    array_.cLocks = 1;
    array_.vt = VT_UI1;
    array_.pvData = const_cast<BYTE*>(bytes);
    array_.rgsabound = &bound_;
  }
  CBorrowedBytes(const CBorrowedBytes&) = delete;
  CBorrowedBytes& operator=(const CBorrowedBytes&) = delete;
  SAFEARRAY* Get() { return &array_; }

 private:
  SAFEARRAYBOUND bound_;
  SAFEARRAY array_{};
};

// One VISA-COM write under the timeout argument; on success *ret_count (when
// not null) receives the count written.
template <class Call>
HRESULT CountedWrite(IIoSession& session, LONG* ret_count, LONG timeout, Call&& call) {
  CTimeoutScope scope(session, timeout);
  LONG written = 0;
  const HRESULT hr = call(&written);
  if (SUCCEEDED(hr) && ret_count) *ret_count = written;
  return hr;
}

}  // namespace

HRESULT CVisaComSession::SetTimeout(LONG milliseconds) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return session_->put_Timeout(milliseconds);
}

HRESULT CVisaComSession::GetTimeout(LONG* milliseconds) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!milliseconds) return Reporter()->ReportNullPointer(L"GetTimeout", L"plTimeout", L"");
  return session_->get_Timeout(milliseconds);
}

HRESULT CVisaComSession::SetTerminationCharacter(BYTE character) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return message_->put_TerminationCharacter(character);
}

HRESULT CVisaComSession::GetTerminationCharacter(BYTE* character) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!character) return Reporter()->ReportNullPointer(L"GetTerminationCharacter", L"pcTermChar", L"");
  return message_->get_TerminationCharacter(character);
}

HRESULT CVisaComSession::SetTerminationCharacterEnabled(bool enabled) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return message_->put_TerminationCharacterEnabled(ToVariantBool(enabled));
}

HRESULT CVisaComSession::GetTerminationCharacterEnabled(bool* enabled) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!enabled) return Reporter()->ReportNullPointer(L"GetTerminationCharacterEnabled", L"pbEnabled", L"");
  return GetMessageSwitch(&IMessage::get_TerminationCharacterEnabled, enabled);
}

HRESULT CVisaComSession::SetSendEndEnabled(bool enabled) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return message_->put_SendEndEnabled(ToVariantBool(enabled));
}

HRESULT CVisaComSession::GetSendEndEnabled(bool* enabled) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!enabled) return E_POINTER;
  return GetMessageSwitch(&IMessage::get_SendEndEnabled, enabled);
}

HRESULT CVisaComSession::GetMessageSwitch(HRESULT (IMessage::*get)(VARIANT_BOOL*), bool* enabled) {
  VARIANT_BOOL value = VARIANT_FALSE;
  RETURN_IF_FAILED((message_.Get()->*get)(&value));
  *enabled = value != VARIANT_FALSE;
  return S_OK;
}

HRESULT CVisaComSession::LowLevelReadNoPoll(SAFEARRAY** array, LONG count, LONG timeout) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!array) return Reporter()->ReportNullPointer(L"LowLevelReadNoPoll", L"ppsaBuf", L"");
  CTimeoutScope scope(*this, timeout);
  return TranslateReadStatus(message_->Read(count, array));
}

HRESULT CVisaComSession::LowLevelReadNoPoll(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!buffer) return Reporter()->ReportNullPointer(L"LowLevelReadNoPoll", L"pBuf", L"");
  CTimeoutScope scope(*this, timeout);
  LONG total = 0;
  HRESULT hr = S_OK;
  do {
    LONG got = 0;
    hr = ReadPiece(buffer + total, std::min(count - total, kReadPiece), &got);
    // What earlier pieces brought is the caller's: the read ends with it, and
    // the failure, which loses nothing, comes back on the next read.
    if (FAILED(hr)) {
      if (total == 0) return hr;
      hr = VISA_S_MAX_COUNT;
      break;
    }
    total += got;
  } while (hr == VISA_S_MAX_COUNT && total < count);
  if (ret_count) *ret_count = total;
  return TranslateReadStatus(hr);
}

HRESULT CVisaComSession::ReadPiece(BYTE* buffer, LONG count, LONG* got) {
  CSafeArray data;
  const HRESULT hr = message_->Read(count, data.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  const ULONG received = data.Get() ? data.Get()->rgsabound[0].cElements : 0;
  if (count < 0 || received > static_cast<ULONG>(count)) {
    return Reporter()->ReportIoError(L"Read function failed to copy data into the user buffer.");
  }
  if (received > 0) std::memcpy(buffer, data.Get()->pvData, received);
  *got = static_cast<LONG>(received);
  return hr;
}

HRESULT CVisaComSession::LowLevelReadStringNoPoll(BSTR* text, LONG count, LONG timeout) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!text) return Reporter()->ReportNullPointer(L"LowLevelReadStringNoPoll", L"pbstrBuf", L"");
  CTimeoutScope scope(*this, timeout);
  return TranslateReadStatus(message_->ReadString(count, text));
}

HRESULT CVisaComSession::LowLevelReadStringNoPoll(std::wstring* text, LONG count, LONG timeout) {
  if (!text) return LowLevelReadStringNoPoll(static_cast<BSTR*>(nullptr), count, timeout);
  CBstr received;
  const HRESULT hr = LowLevelReadStringNoPoll(received.ReleaseAndGetAddressOf(), count, timeout);
  if (SUCCEEDED(hr)) *text = received.Str();
  return hr;
}

HRESULT CVisaComSession::LowLevelWriteNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!array) return Reporter()->ReportNullPointer(L"LowLevelWriteNoPoll", L"psaBuf", L"");
  return WriteArray(array, count, ret_count, timeout);
}

HRESULT CVisaComSession::WriteArray(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) {
  return CountedWrite(*this, ret_count, timeout, [&](LONG* written) { return message_->Write(array, count, written); });
}

HRESULT CVisaComSession::LowLevelWriteNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!buffer) return Reporter()->ReportNullPointer(L"LowLevelWriteNoPoll", L"pBuf", L"");
  if (count < 0) return Reporter()->ReportIoError(L"Write could not allocate SAFEARRAY.");
  CBorrowedBytes data(buffer, static_cast<ULONG>(count));
  const HRESULT hr = WriteArray(data.Get(), count, ret_count, timeout);
  return FAILED(hr) ? hr : S_OK;
}

// A COM string has one empty value, null or not: this form refuses it.
HRESULT CVisaComSession::LowLevelWriteStringNoPoll(BSTR text, LONG* ret_count, LONG timeout) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (SysStringLen(text) == 0) return Reporter()->ReportNullPointer(L"LowLevelWriteStringNoPoll", L"bstrBuf", L"");
  return WriteText(text, ret_count, timeout);
}

// An empty text is sent as it is here.
HRESULT CVisaComSession::LowLevelWriteStringNoPoll(const std::wstring& text, LONG* ret_count, LONG timeout) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  const CBstr copy(text);
  if (!copy.Get()) return Reporter()->ReportOutOfMemory(L"Could not allocate the text to write.");
  return WriteText(copy.Get(), ret_count, timeout);
}

HRESULT CVisaComSession::WriteText(BSTR text, LONG* ret_count, LONG timeout) {
  return CountedWrite(*this, ret_count, timeout, [&](LONG* written) { return message_->WriteString(text, written); });
}
