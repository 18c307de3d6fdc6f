// The write side of CInstrBuffer: collecting command bytes and sending them.
#include <algorithm>
#include <cstring>
#include <string>

#include "formattedio/instr_buffer.h"
#include "platform/text_encoding.h"

namespace {

constexpr LONG kKeepTimeout = -2;

std::wstring ShortSendDetail(LONG sent, LONG asked) {
  return L"Flush of formatted I/O write buffer only successfully sent " + std::to_wstring(sent) + L" of " +
         std::to_wstring(asked) + L" bytes to the device.";
}

}  // namespace

HRESULT CInstrBuffer::WriteCore(const BYTE* src, LONG count, LONG* ret_count, bool flush, bool text) {
  if (!src) return reporter_->ReportCurrentNullPointer(L"pBuf", L"");
  if (count < 0) return ReportInvalid(L"The count of bytes to write must not be negative.");
  if (!write_) return reporter_->ReportOutOfMemory(L"The formatted I/O write buffer has no storage.");
  LONG total = 0;
  HRESULT hr = S_OK;
  while (total < count) {
    // A full storage goes out only when more bytes need the room, so the last
    // part of a command always leaves with the closing flush and its END.
    if (write_count_ == write_capacity_) {
      hr = FlushWrite(false);
      if (FAILED(hr)) break;
    }
    const LONG n = std::min(count - total, write_capacity_ - write_count_);
    std::memcpy(write_.get() + write_count_, src + total, static_cast<size_t>(n));
    write_count_ += n;
    write_text_tail_ = text ? write_text_tail_ + n : 0;
    total += n;
  }
  if (ret_count) *ret_count = total;
  if (FAILED(hr)) return hr;  // the failed flush dropped what waited
  return flush ? FlushWrite(true) : hr;
}

void CInstrBuffer::DropWaiting() {
  std::memset(write_.get(), 0, static_cast<size_t>(write_count_) + write_terminator_.size());
  write_count_ = write_text_tail_ = 0;
}

bool CInstrBuffer::WaitingEndsWithTerminator() const {
  const auto term = static_cast<LONG>(write_terminator_.size());
  return write_text_tail_ >= term &&
         std::memcmp(write_.get() + write_count_ - term, write_terminator_.data(), static_cast<size_t>(term)) == 0;
}

HRESULT CInstrBuffer::SendWaiting(bool send_end) {
  LONG length = write_count_;
  if (send_end && !write_terminator_.empty() && !WaitingEndsWithTerminator()) {
    // The storage keeps room for the terminator behind a full buffer.
    std::memcpy(write_.get() + length, write_terminator_.data(), write_terminator_.size());
    length += static_cast<LONG>(write_terminator_.size());
  }
  LONG sent = 0;
  HRESULT hr = io_->LowLevelWriteNoPoll(write_.get(), length, &sent, kKeepTimeout);
  if (SUCCEEDED(hr) && sent != length) hr = reporter_->ReportIoError(ShortSendDetail(sent, length));
  return hr;
}

HRESULT CInstrBuffer::FlushWrite(bool sendEnd) {
  if (write_count_ == 0) return S_OK;
  HRESULT hr = sendEnd ? SendWaiting(true) : SendWaitingWithoutEnd();
  // Sent or not, what waited is gone: a command whose send failed must never
  // go out later, alone or as the front of the next one.
  DropWaiting();
  return hr;
}

HRESULT CInstrBuffer::SendWaitingWithoutEnd() {
  bool end_on = false;
  RETURN_IF_FAILED(io_->GetSendEndEnabled(&end_on));
  HRESULT hr = end_on ? io_->SetSendEndEnabled(false) : S_OK;
  if (SUCCEEDED(hr)) hr = SendWaiting(false);
  if (end_on) {
    const HRESULT restored = io_->SetSendEndEnabled(true);
    if (SUCCEEDED(hr)) hr = restored;
  }
  return hr;
}

HRESULT CInstrBuffer::PutChar(char c, bool flush) {
  const auto byte = static_cast<BYTE>(c);
  return WriteCore(&byte, 1, nullptr, flush, true);
}

HRESULT CInstrBuffer::Write(const char* text, LONG* pRetCount, bool flush) {
  if (!text) return reporter_->ReportCurrentNullPointer(L"pBuf", L"");
  return WriteCore(reinterpret_cast<const BYTE*>(text), static_cast<LONG>(std::strlen(text)), pRetCount, flush, true);
}

HRESULT CInstrBuffer::Write(BSTR text, LONG* pRetCount, bool flush) {
  const std::string bytes = WideToNarrow(BstrView(text));
  return WriteCore(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()), pRetCount, flush,
                   true);
}

HRESULT CInstrBuffer::Write(const BYTE* pBuf, LONG count, LONG* pRetCount, bool flush) {
  return WriteCore(pBuf, count, pRetCount, flush, false);
}

HRESULT CInstrBuffer::SetWriteTerminator(std::string_view terminator) {
  if (!write_) {  // a side without storage stays without it
    write_terminator_.assign(terminator);
    return S_OK;
  }
  const size_t room = static_cast<size_t>(write_capacity_) + terminator.size();
  std::unique_ptr<BYTE[]> grown(new (std::nothrow) BYTE[room]());
  if (!grown) {
    return reporter_->ReportOutOfMemory(L"Couldn't allocate formatted I/O write buffer with a capacity of " +
                                        std::to_wstring(write_capacity_) + L" bytes.");
  }
  std::memcpy(grown.get(), write_.get(), static_cast<size_t>(write_count_));
  write_ = std::move(grown);
  write_terminator_.assign(terminator);
  return S_OK;
}
