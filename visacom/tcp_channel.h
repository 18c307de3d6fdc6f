// TCP sockets: a bounded, non-blocking connect to host:port with TCP_NODELAY
// on; the no-delay and keep-alive attributes set the socket options. Once
// connected the socket blocks in receives, bounded by a receive timeout, so
// that waiting for a reply and reading it is one system call; sends never
// block.
#pragma once

#include <memory>
#include <string>

#include "visacom/byte_channel.h"

namespace visacom {

class CTcpChannel final : public CByteChannel {
 public:
  // Connects before the deadline. VISA_E_RESOURCE_NOT_FOUND when the host does
  // not resolve or refuses, VISA_E_TIMEOUT when no connection came in time.
  // *peer_address receives the numeric address of the connected peer (an
  // IPv4-mapped IPv6 address as the IPv4 address), not the one dialled.
  static HRESULT Connect(const std::string& host, USHORT port, const CDeadline& deadline,
                         std::unique_ptr<CByteChannel>* channel, std::string* peer_address);

  HRESULT Apply(LONG attribute, ULONG value) override;
  HRESULT Receive(std::span<BYTE> into, const CDeadline& deadline, size_t* got) override;
  // Shuts the socket down, which ends a receive or a wait on it at once.
  void Interrupt() override;

 private:
  explicit CTcpChannel(int fd) : CByteChannel(fd) {}
  long SendSome(std::span<const BYTE> bytes) override;
  long ReadNow(std::span<BYTE> into) override;
  // Sets the socket's receive timeout (-1: none) unless it already has it.
  HRESULT SetReceiveTimeout(int milliseconds);

  static constexpr int kTimeoutUnset = -2;
  int receive_timeout_ms_ = kTimeoutUnset;
};

}  // namespace visacom
