// Resource names the component opens: "TCPIP[board]::host::port::SOCKET"
// (host a name, an IPv4 address or a bracketed IPv6 address "[::1]") and
// "ASRL<n>[::INSTR]" or "ASRL<device path>[::INSTR]", in any case. Other VISA
// kinds are recognised only to be refused as not supported here; a name with
// a control character in it is no resource name.
#pragma once

#include <string>
#include <string_view>

#include "platform/com_types.h"

namespace visacom {

enum class ResourceKind { TcpipSocket, Serial };

struct ResourceAddress {
  ResourceKind kind = ResourceKind::TcpipSocket;
  USHORT board = 0;           // interface number
  std::wstring host;          // TCPIP: as written, an IPv6 address without its brackets
  USHORT port = 0;            // TCPIP
  std::string device_path;    // serial: the terminal device
  std::wstring canonical;     // "TCPIP0::host::5025::SOCKET", "ASRL1::INSTR"
  std::wstring interface_name;  // "TCPIP0", "ASRL1"
  std::wstring resource_class;  // "SOCKET", "INSTR"
  SHORT interface_type = 0;
};

// VISA_E_INVALID_RESOURCE_NAME for a name that is no VISA resource name,
// VISA_E_RESOURCE_NOT_FOUND for a kind this component does not open; both
// with a description.
HRESULT ParseResourceName(std::wstring_view name, ResourceAddress* address);

}  // namespace visacom
