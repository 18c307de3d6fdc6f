/*
 * Implements the scripted low-level I/O. The Add functions cut bytes into chunks queued in
 * chunks_, and every raw read, whatever its form, runs Play, which records the read and takes
 * bytes from the front of the queue. Polling and string variants forward to the NoPoll byte forms,
 * converting between wide and narrow text. Writes pass through the scripted failures and short
 * writes before they are recorded.
 */
#include "scripted_low_level_io_support.h"

#include <algorithm>
#include <cstring>

#include "platform/text_encoding.h"

namespace formattedio_test {

void CScriptedLowLevelIo::AddChunk(std::string bytes, HRESULT status) {
  chunks_.push_back({std::move(bytes), status});
}

void CScriptedLowLevelIo::AddMessage(const std::string& bytes, size_t chunk, HRESULT end) {
  // An empty message is one empty chunk; with a failure as `end`, it becomes a bare failure that
  // Play returns on its own.
  if (bytes.empty()) {
    AddChunk("", end);
    return;
  }
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    // For 10 bytes with chunk 4, the pieces start at 0, 4 and 8, and only the last one (8 + 4 >=
    // 10) gets `end`; the others get S_MORE_DATA.
    const bool last = at + chunk >= bytes.size();
    AddChunk(bytes.substr(at, chunk), last ? end : S_MORE_DATA);
  }
}

void CScriptedLowLevelIo::AddStream(const std::string& bytes, size_t chunk) {
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t line_end = bytes.find('\n', at);
    // Each piece ends at the next line feed or after `chunk` bytes, whichever comes first:
    // "ab\ncd" with chunk 2 gives "ab" S_MORE_DATA, "\n" S_TERM_CHAR and "cd" S_MORE_DATA, so
    // trailing text without a line feed ends with S_MORE_DATA.
    const size_t end = std::min(line_end == std::string::npos ? bytes.size() : line_end + 1, at + chunk);
    const bool ends_line = line_end != std::string::npos && end == line_end + 1;
    AddChunk(bytes.substr(at, end - at), ends_line ? S_TERM_CHAR : S_MORE_DATA);
    at = end;
  }
}

size_t CScriptedLowLevelIo::PendingBytes() const {
  size_t total = 0;
  for (const Chunk& c : chunks_) total += c.bytes.size();
  return total;
}

HRESULT CScriptedLowLevelIo::Play(LONG count, LONG timeout, std::string* out) {
  // The hook runs before the read is recorded, so it can add chunks that this read will see.
  if (before_read) before_read();
  reads.push_back({count, term_char_enabled, timeout});
  out->clear();
  if (chunks_.empty()) {
    ++reads_past_script;
    return kScriptExhausted;
  }
  // A bare failure is returned only when it is at the front as a read begins, and it is consumed.
  if (FAILED(chunks_.front().status) && chunks_.front().bytes.empty()) {
    const HRESULT hr = chunks_.front().status;
    chunks_.pop_front();
    return hr;
  }
  // A negative count asks for nothing, so the read then returns S_MORE_DATA while the front chunk
  // still has bytes.
  const size_t want = static_cast<size_t>(std::max<LONG>(count, 0));
  for (;;) {
    Chunk& front = chunks_.front();
    // With "ABCDEF" at the front and count 4, the read takes ABCD, leaves EF queued and returns
    // S_MORE_DATA.
    const size_t n = std::min(front.bytes.size(), want - out->size());
    out->append(front.bytes, 0, n);
    if (n < front.bytes.size()) {
      front.bytes.erase(0, n);
      return S_MORE_DATA;
    }
    const HRESULT status = front.status;
    chunks_.pop_front();
    // With the switch off the termination character ends nothing: the read
    // goes on while it has room and the instrument has bytes.
    if (status != S_TERM_CHAR || term_char_enabled) return status;
    // With the switch off and the count reached, the read stops as if by count.
    if (out->size() == want) return S_MORE_DATA;
    // Otherwise it carries on into the next chunk, unless the script has ended or a failure is
    // next, which is left for the next read.
    if (chunks_.empty() || FAILED(chunks_.front().status)) return status;
  }
}

HRESULT CScriptedLowLevelIo::SetTerminationCharacterEnabled(bool enabled) {
  // Counted on every set, even one that leaves the switch as it was.
  ++switch_changes;
  term_char_enabled = enabled;
  return S_OK;
}
HRESULT CScriptedLowLevelIo::GetTerminationCharacterEnabled(bool* enabled) {
  *enabled = term_char_enabled;
  return S_OK;
}
HRESULT CScriptedLowLevelIo::SetSendEndEnabled(bool enabled) {
  ++switch_changes;
  send_end_enabled = enabled;
  return S_OK;
}
HRESULT CScriptedLowLevelIo::GetSendEndEnabled(bool* enabled) {
  *enabled = send_end_enabled;
  return S_OK;
}

HRESULT CScriptedLowLevelIo::LowLevelRead(SAFEARRAY** array, LONG count, LONG timeout) {
  // Reads that would poll behave exactly like their NoPoll forms here.
  return LowLevelReadNoPoll(array, count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelRead(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) {
  return LowLevelReadNoPoll(buffer, count, ret_count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelReadNoPoll(SAFEARRAY** array, LONG count, LONG timeout) {
  std::string bytes;
  const HRESULT hr = Play(count, timeout, &bytes);
  if (FAILED(hr)) return hr;
  *array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  std::memcpy((*array)->pvData, bytes.data(), bytes.size());
  return hr;
}
HRESULT CScriptedLowLevelIo::LowLevelReadNoPoll(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) {
  std::string bytes;
  const HRESULT hr = Play(count, timeout, &bytes);
  if (FAILED(hr)) return hr;
  std::memcpy(buffer, bytes.data(), bytes.size());
  if (ret_count) *ret_count = static_cast<LONG>(bytes.size());
  return hr;
}
HRESULT CScriptedLowLevelIo::LowLevelReadString(BSTR* text, LONG count, LONG timeout) {
  return LowLevelReadStringNoPoll(text, count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelReadString(std::wstring* text, LONG count, LONG timeout) {
  return LowLevelReadStringNoPoll(text, count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelReadStringNoPoll(BSTR* text, LONG count, LONG timeout) {
  std::wstring wide;
  const HRESULT hr = LowLevelReadStringNoPoll(&wide, count, timeout);
  if (FAILED(hr)) return hr;
  *text = SysAllocStringLen(wide.data(), static_cast<ULONG>(wide.size()));
  return hr;
}
HRESULT CScriptedLowLevelIo::LowLevelReadStringNoPoll(std::wstring* text, LONG count, LONG timeout) {
  std::string bytes;
  const HRESULT hr = Play(count, timeout, &bytes);
  if (FAILED(hr)) return hr;
  *text = NarrowToWide(bytes);
  return hr;
}

HRESULT CScriptedLowLevelIo::LowLevelWrite(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) {
  return LowLevelWriteNoPoll(array, count, ret_count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelWrite(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) {
  return LowLevelWriteNoPoll(buffer, count, ret_count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelWriteNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) {
  return LowLevelWriteNoPoll(static_cast<const BYTE*>(array->pvData), count, ret_count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelWriteNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, LONG) {
  // A scripted failure uses up one entry and records nothing, before any short write is applied.
  if (!write_failures_.empty()) {
    const HRESULT hr = write_failures_.front();
    write_failures_.pop_front();
    return hr;
  }
  LONG sent = count;
  if (!short_writes_.empty()) {
    // Count 10 after ShortNextWrite(4) records the first 4 bytes and reports 4.
    sent = std::min(count, short_writes_.front());
    short_writes_.pop_front();
  }
  writes.push_back({std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(sent)),
                    send_end_enabled, term_char_enabled});
  if (ret_count) *ret_count = sent;
  return S_OK;
}
HRESULT CScriptedLowLevelIo::LowLevelWriteString(BSTR text, LONG* ret_count, LONG timeout) {
  return LowLevelWriteStringNoPoll(text, ret_count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelWriteString(const std::wstring& text, LONG* ret_count, LONG timeout) {
  return LowLevelWriteStringNoPoll(text, ret_count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelWriteStringNoPoll(BSTR text, LONG* ret_count, LONG timeout) {
  // A null BSTR is rejected rather than read.
  if (!text) return E_INVALIDARG;
  return LowLevelWriteStringNoPoll(std::wstring(BstrView(text)), ret_count, timeout);
}
HRESULT CScriptedLowLevelIo::LowLevelWriteStringNoPoll(const std::wstring& text, LONG* ret_count, LONG timeout) {
  const std::string bytes = WideToNarrow(text);
  return LowLevelWriteNoPoll(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()),
                             ret_count, timeout);
}

HRESULT CScriptedLowLevelIo::InputWaiting(bool* waiting) {
  if (!tells_waiting) return E_NOTIMPL;
  ++waiting_asks;
  *waiting = !chunks_.empty() && SUCCEEDED(chunks_.front().status);
  return S_OK;
}

}  // namespace formattedio_test
