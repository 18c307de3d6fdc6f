// Serial ports: a terminal device that is a port (a serial port or a
// pseudo-terminal's terminal side; never the controlling terminal, the
// console, a virtual console or the pseudo-terminal multiplexer) opened
// without becoming the controlling terminal, held exclusively (TIOCEXCL and
// flock), in raw mode. The line
// settings and the END OUT mode arrive through Apply.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "visacom/byte_channel.h"

namespace visacom {

class CSerialChannel final : public CByteChannel {
 public:
  // Opens the terminal device at path; *device receives its device number.
  // VISA_E_RESOURCE_NOT_FOUND for a path that is missing or no such port
  // (nothing else is ever opened), VISA_E_RESOURCE_BUSY for a port that
  // another session or program holds.
  static HRESULT Open(const std::string& path, std::unique_ptr<CByteChannel>* channel, dev_t* device);
  ~CSerialChannel() override;

  HRESULT DiscardInput(const CDeadline& deadline, bool input_found) override;
  // Wakes the poll that a receive or send waits in.
  void Interrupt() override;
  HRESULT Apply(LONG attribute, ULONG value) override;
  HRESULT SendEnd(const CDeadline& deadline) override;

 private:
  struct LineSettings {
    ULONG baud = 9600;
    ULONG data_bits = 8;
    ULONG parity = 0;
    ULONG stop_bits = 10;
    ULONG flow_control = 0;
  };

  explicit CSerialChannel(int fd);
  long SendSome(std::span<const BYTE> bytes) override;
  int WakeFd() const override { return wake_fd_; }
  HRESULT Configure(const LineSettings& settings);
  // What tcdrain does, bounded: S_OK once the queued output has left the port,
  // VISA_E_TIMEOUT at the deadline, the interrupted failure when Close came.
  // tcdrain itself waits without limit while flow control holds the line.
  HRESULT DrainOutput(const CDeadline& deadline);

  int wake_fd_;  // an eventfd, readable once Interrupt was called
  LineSettings line_;
  ULONG end_out_ = 0;
  BYTE termination_character_ = '\n';
};

}  // namespace visacom
