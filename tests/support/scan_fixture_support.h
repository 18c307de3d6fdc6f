// Shared pieces of the scanf tests: a fixture that plays a reply through a CInstrBuffer over a scripted
// low-level I/O and reads it with the scanf engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formattedio/buffer/instr_buffer.h"
#include "formattedio/scanf/scanf_engine.h"
#include "fake_enum_formatter_support.h"
#include "recording_error_reporter.h"
#include "scripted_low_level_io_support.h"

namespace formattedio_test {

// The bytes left in the current message after a read that returned `status`.
std::string RestOfMessage(IIoBuffer& buffer, HRESULT status);

class ScanfFixture : public ::testing::Test {
 protected:
  // Scripts `reply` as one message, cut into raw reads of `chunk` bytes, and
  // a sentinel message behind it that no read of this reply may touch.
  void Reply(const std::string& reply, size_t chunk = 1u << 20) {
    io_.AddMessage(reply, chunk);
    io_.AddMessage(kSentinel);
  }
  template <class... A>
  HRESULT Scan(const std::string& reply, const wchar_t* format, A... args) {
    Reply(reply);
    return CFormattedIo::Scanf(&buffer_, &enums_, format, args...);
  }
  // The rest of the reply after a scan that returned `status`: empty unless
  // the scan said S_MORE_DATA, else its bytes up to the end of the message.
  std::string Rest(HRESULT status);
  // Drops what is left of the reply and the script, for the next case.
  void Reset() {
    (void)buffer_.FlushRead();
    io_ = CScriptedLowLevelIo();
  }
  // True when the sentinel behind the reply is still wholly unread.
  bool SentinelUntouched() const {
    return !io_.Pending().empty() && io_.Pending().back().bytes == kSentinel && io_.reads_past_script == 0;
  }

  static constexpr const char* kSentinel = "NEXT MESSAGE\r\n";
  CScriptedLowLevelIo io_;
  CRecordingErrorReporter reporter_;
  CFakeEnumFormatter enums_;
  CInstrBuffer buffer_{&io_, &reporter_, "\r\n", "\n"};
};

}  // namespace formattedio_test
