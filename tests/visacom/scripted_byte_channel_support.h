// A byte channel that plays a script instead of a connection, for the message
// reader's tests and fuzz target. Each step is bytes that have arrived, a wait
// that ends at the deadline with nothing, the peer closing, or a stream that
// never ends. A receive takes at most what it asks for from the current step
// and never waits; Ready tells what is left of the step. After the last step
// every receive times out.
#pragma once

#include <string>
#include <vector>

#include "visa_com.h"
#include "visacom/byte_channel.h"

class CScriptedByteChannel final : public visacom::CByteChannel {
 public:
  enum class StepKind { Bytes, Silence, Close, Stream };
  struct Step {
    StepKind kind;
    std::string bytes;  // what arrives, for Bytes
  };
  // What a stream says has arrived whenever it is asked.
  static constexpr size_t kStreamReady = 256 * 1024;

  explicit CScriptedByteChannel(std::vector<Step> steps);

  HRESULT Receive(std::span<BYTE> into, const visacom::CDeadline& deadline, size_t* got) override;
  size_t Ready() override;

  // True once nothing more will arrive: the script ended or the peer closed.
  bool Finished() const { return step_ >= steps_.size() || steps_[step_].kind == StepKind::Close; }
  // Every byte received so far, in order.
  const std::string& HandedOut() const { return handed_out_; }
  // Byte i of a stream (never 0xFF).
  static char StreamByte(size_t index) { return static_cast<char>(index % 251); }

 private:
  long SendSome(std::span<const BYTE> bytes) override { return static_cast<long>(bytes.size()); }
  void Hand(std::span<BYTE> into, size_t count, const char* from);

  std::vector<Step> steps_;
  size_t step_ = 0;
  size_t offset_ = 0;  // into the current Bytes step
  std::string handed_out_;
};
