// ScanInput: the reply as the read conversions see it, one byte at a time over
// an IIoBuffer, with the status of the last read.
//
// Status protocol: a conversion reads its next byte only while More() holds
// (the last read said S_MORE_DATA), since a read after the end of a message
// would begin the next one. Next() tells a byte that ends the message (S_OK)
// from the end of a message with no byte at all (S_FALSE). After Unget() the
// pushed-back byte is there again, so the status is S_MORE_DATA.
//
// Over a CInstrBuffer the bytes it already holds are taken without a virtual
// call; every other buffer is read through GetChar.
#pragma once

#include <string_view>

#include "formattedio/buffer/instr_buffer.h"
#include "contracts/io_buffer.h"
#include "platform/white_space.h"

namespace CFormattedIo {

class ScanInput {
 public:
  // buffer is not owned; it must outlive the input.
  explicit ScanInput(IIoBuffer* buffer) : buffer_(buffer), fast_(buffer ? buffer->AsInstrBuffer() : nullptr) {}

  // Reads one byte into *c. S_MORE_DATA: more bytes follow; S_OK: *c ended the
  // message; S_FALSE: the message ended before another byte came (*c = '\0');
  // a failure of the buffer otherwise.
  [[nodiscard]] HRESULT Next(char* c) {
    HRESULT hr = S_OK;
    if (!(fast_ && fast_->TakeBufferedByte(c, &hr))) {
      hr = buffer_->GetChar(c);
      if (hr == S_FALSE) *c = '\0';
    }
    if (SUCCEEDED(hr)) status_ = hr == S_MORE_DATA ? S_MORE_DATA : S_OK;
    return hr;
  }
  // Pushes the last byte read back into the buffer.
  [[nodiscard]] HRESULT Unget() {
    RETURN_IF_FAILED(fast_ ? fast_->UngetChar() : buffer_->UngetChar());
    status_ = S_MORE_DATA;
    return S_OK;
  }
  // A token's stop character that was the last byte of the message: consumed,
  // yet the literal right after the token may match it (TakeEndStop).
  void KeepEndStop(char c) { end_stop_ = static_cast<unsigned char>(c); }
  // Whether the kept stop character is `want`; it can be taken once.
  bool TakeEndStop(char want) {
    const bool match = end_stop_ == static_cast<unsigned char>(want);
    end_stop_ = kNoEndStop;
    return match;
  }
  bool More() const { return status_ == S_MORE_DATA; }
  // For the data of a definite-length block, which may hold any byte: whether
  // the reply still has bytes for it. Where the text reads found it ended, a
  // hidden read terminator becomes data again and a termination character
  // that ended it may have been data (CInstrBuffer::ReopenForData); END ends
  // it. Over another buffer, More().
  bool ContinueForData() {
    if (!More() && fast_ && fast_->ReopenForData()) status_ = S_MORE_DATA;
    return More();
  }
  HRESULT Status() const { return status_; }
  // For conversions that read through the buffer directly: the status their
  // last successful read returned.
  void SetStatus(HRESULT hr) { status_ = hr == S_MORE_DATA ? S_MORE_DATA : S_OK; }
  IIoBuffer* Buffer() const { return buffer_; }

  // The bytes already buffered, for scanners that look ahead (empty when the
  // buffer is no CInstrBuffer); Skip(n) then consumes n of them.
  std::string_view Buffered() const { return fast_ ? fast_->BufferedBytes() : std::string_view(); }
  void Skip(size_t n) { status_ = fast_->SkipBuffered(static_cast<LONG>(n)); }

 private:
  IIoBuffer* buffer_;
  CInstrBuffer* fast_;
  HRESULT status_ = S_MORE_DATA;
  static constexpr int kNoEndStop = -1;
  int end_stop_ = kNoEndStop;
};

// Reads while the bytes are white space. *found tells whether a non-white
// byte was read; it is then in *c (not pushed back). Returns the status.
[[nodiscard]] HRESULT SkipWhitespace(ScanInput& in, char* c, bool* found);

}  // namespace CFormattedIo
