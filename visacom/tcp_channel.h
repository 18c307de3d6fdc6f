// TCP sockets: a bounded, non-blocking connect to host:port with TCP_NODELAY
// on; the no-delay and keep-alive attributes set the socket options.
#pragma once

#include <memory>
#include <string>

#include "visacom/byte_channel.h"

namespace visacom {

class CTcpChannel final : public CByteChannel {
 public:
  // Connects before the deadline. VISA_E_RESOURCE_NOT_FOUND when the host does
  // not resolve or refuses, VISA_E_TIMEOUT when no connection came in time.
  // *peer_address receives the numeric address connected to.
  static HRESULT Connect(const std::string& host, USHORT port, const CDeadline& deadline,
                         std::unique_ptr<CByteChannel>* channel, std::string* peer_address);

  HRESULT Apply(LONG attribute, ULONG value) override;

 private:
  explicit CTcpChannel(int fd) : CByteChannel(fd) {}
  long SendSome(std::span<const BYTE> bytes) override;
};

}  // namespace visacom
