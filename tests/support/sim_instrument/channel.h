// One line to a controller: an accepted TCP connection or the master side of
// the pseudo-terminal. It collects newline-ended messages, records every byte
// it receives, hands each message to the interpreter and sends the reply as the
// fault mode in force says.
#pragma once

#include <string>
#include <string_view>

#include "fault_mode.h"

class CCommandInterpreter;

enum class ChannelKind {
  Socket,    // "close" ends the connection
  Terminal,  // a serial line cannot be hung up from this end: "close" drops the rest of the reply
};

class CChannel {
 public:
  // Takes `fd` (non-blocking) and closes it at the end. record_fd < 0 records
  // nothing. A reply whose peer takes no byte for write_stall_ms is given up.
  CChannel(int fd, ChannelKind kind, int record_fd, int write_stall_ms);
  ~CChannel();
  CChannel(const CChannel&) = delete;
  CChannel& operator=(const CChannel&) = delete;

  int fd() const { return fd_; }

  // Reads what is waiting and runs every complete message. False when the line
  // has ended: the peer left, a read or write failed, or the fault mode closed it.
  [[nodiscard]] bool Serve(CCommandInterpreter& interpreter);

 private:
  void Record(const char* data, size_t size) const;
  // Runs the complete messages in `input`; false when the line has ended.
  [[nodiscard]] bool TakeInput(std::string_view input, CCommandInterpreter& interpreter);
  // `line_end`: the length of the reply's line end, its last bytes.
  [[nodiscard]] bool SendReply(std::string_view reply, size_t line_end, FaultMode fault) const;
  // The reply's first `at` bytes, a pause of `ms` milliseconds, then the rest.
  [[nodiscard]] bool SendLate(std::string_view reply, size_t at, int ms) const;
  [[nodiscard]] bool WriteAll(std::string_view bytes, size_t chunk) const;
  [[nodiscard]] bool WriteBlanks(size_t count) const;

  int fd_;
  ChannelKind kind_;
  int record_fd_;
  int write_stall_ms_;
  std::string pending_;      // the start of a message whose line end has not come yet
  bool discarding_ = false;  // dropping an over-long message up to its line end
};
