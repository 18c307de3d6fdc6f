// Resource names: what opens, what is refused as unsupported here, and what
// is no resource name at all.
#include <gtest/gtest.h>

#include "visa_com.h"
#include "session_support.h"
#include "visacom/resource_name.h"
#include "visacom/visa_failure.h"

namespace {

using namespace std::literals;

// line holds the source line shown by SCOPED_TRACE. canonical is compared only when hr is S_OK.
struct NameRow {
  int line;
  // A wstring_view built from an sv literal keeps embedded NULs. A plain literal would be cut at
  // its first NUL.
  std::wstring_view name;
  HRESULT hr;
  std::wstring_view canonical;  // for names that parse
};

TEST(ResourceName, ParsesSocketsAndSerialPortsAndRefusesTheRest) {
  // The accepted rows show the canonical form. A missing board becomes 0, the interface and class
  // are uppercased while the host keeps its case, and "asrl12" gains "::INSTR". Interfaces that
  // are known but unsupported give VISA_E_RESOURCE_NOT_FOUND, while malformed names give
  // VISA_E_INVALID_RESOURCE_NAME. Ports 0 and 65536 are refused and port 1 is accepted. A
  // bracketed IPv4 address is refused.
  const NameRow rows[] = {
      {__LINE__, L"TCPIP0::192.0.2.7::5025::SOCKET", S_OK, L"TCPIP0::192.0.2.7::5025::SOCKET"},
      {__LINE__, L"tcpip::Load.example::5025::socket", S_OK, L"TCPIP0::Load.example::5025::SOCKET"},
      {__LINE__, L"TCPIP3::host::1::SOCKET", S_OK, L"TCPIP3::host::1::SOCKET"},
      {__LINE__, L"ASRL1::INSTR", S_OK, L"ASRL1::INSTR"},
      {__LINE__, L"asrl12", S_OK, L"ASRL12::INSTR"},
      {__LINE__, L"ASRL/dev/ttyUSB0::INSTR", S_OK, L"ASRL/dev/ttyUSB0::INSTR"},
      {__LINE__, L"GPIB0::5::INSTR", VISA_E_RESOURCE_NOT_FOUND, L""},
      {__LINE__, L"GPIB-VXI0::5::INSTR", VISA_E_RESOURCE_NOT_FOUND, L""},
      {__LINE__, L"VXI0::1::INSTR", VISA_E_RESOURCE_NOT_FOUND, L""},
      {__LINE__, L"PXI0::3::INSTR", VISA_E_RESOURCE_NOT_FOUND, L""},
      {__LINE__, L"USB0::0x1234::0x5678::SN1::INSTR", VISA_E_RESOURCE_NOT_FOUND, L""},
      {__LINE__, L"TCPIP0::192.0.2.7::INSTR", VISA_E_RESOURCE_NOT_FOUND, L""},
      {__LINE__, L"TCPIP0::192.0.2.7::hislip0::INSTR", VISA_E_RESOURCE_NOT_FOUND, L""},
      {__LINE__, L"TCPIP::192.0.2.7", VISA_E_RESOURCE_NOT_FOUND, L""},
      {__LINE__, L"", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"SERIAL1", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP0::::5025::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP0::host::0::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP0::host::65536::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP0::host::50x::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIPx::host::5025::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP0::a::1::SOCKET::X", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"ASRL0::INSTR", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"ASRL::INSTR", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"ASRLdev/ttyS0::INSTR", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"ASRL1::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP::[::1]::5025::SOCKET", S_OK, L"TCPIP0::[::1]::5025::SOCKET"},
      {__LINE__, L"TCPIP1::[2001:db8::7]::80::SOCKET", S_OK, L"TCPIP1::[2001:db8::7]::80::SOCKET"},
      {__LINE__, L"TCPIP::[::ffff:192.0.2.7]::80::SOCKET", S_OK, L"TCPIP0::[::ffff:192.0.2.7]::80::SOCKET"},
      {__LINE__, L"TCPIP::[::1::5025::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP::[]::5025::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP::[box]::5025::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP::[192.0.2.7]::5025::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP::[::1]x::5025::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      // Control characters, a NUL above all, are never part of a name.
      {__LINE__, L"ASRL/dev/pts/0\0/../../../etc/passwd::INSTR"sv, VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP::127.0.0.1\0garbage::5025::SOCKET"sv, VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP::127.0.0.1::5025::SOCKET\0"sv, VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"TCPIP::host\tname::5025::SOCKET", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"ASRL/dev/tty\nS0::INSTR", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"ASRL/dev/tty\x7FS0::INSTR", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"ASRL/dev/tty\x85S0::INSTR", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"GPIB0::5\x1B::INSTR", VISA_E_INVALID_RESOURCE_NAME, L""},
      {__LINE__, L"ASRL/dev/tty\xA0S0::INSTR", S_OK, L"ASRL/dev/tty\xA0S0::INSTR"},
  };
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.line);
    visacom::ResourceAddress address;
    // The expected status is checked on every row, the canonical name only on success.
    EXPECT_EQ(visacom::ParseResourceName(row.name, &address), row.hr);
    if (row.hr == S_OK) {
      EXPECT_EQ(address.canonical, row.canonical);
    }
  }
}

TEST(ResourceName, SocketAndSerialFacts) {
  visacom::ResourceAddress socket;
  ASSERT_EQ(visacom::ParseResourceName(L"TCPIP2::box::5025::SOCKET", &socket), S_OK);
  EXPECT_EQ(socket.kind, visacom::ResourceKind::TcpipSocket);
  EXPECT_EQ(socket.board, 2);
  EXPECT_EQ(socket.host, L"box");
  EXPECT_EQ(socket.port, 5025);
  EXPECT_EQ(socket.resource_class, L"SOCKET");
  // interface_name keeps the board number, as in "TCPIP2", whereas interface_type is only the
  // interface constant.
  EXPECT_EQ(socket.interface_name, L"TCPIP2");
  EXPECT_EQ(socket.interface_type, VISA_INTF_TCPIP);

  visacom::ResourceAddress serial;
  ASSERT_EQ(visacom::ParseResourceName(L"ASRL/dev/ttyUSB0::INSTR", &serial), S_OK);
  EXPECT_EQ(serial.kind, visacom::ResourceKind::Serial);
  // device_path is the path after "ASRL", held as a narrow string for opening the device.
  EXPECT_EQ(serial.device_path, "/dev/ttyUSB0");
  EXPECT_EQ(serial.resource_class, L"INSTR");
  EXPECT_EQ(serial.interface_type, VISA_INTF_ASRL);

  visacom::ResourceAddress ipv6;
  ASSERT_EQ(visacom::ParseResourceName(L"TCPIP::[::1]::5025::SOCKET", &ipv6), S_OK);
  // The host loses its brackets here, even though the canonical name keeps them.
  EXPECT_EQ(ipv6.host, L"::1");
  EXPECT_EQ(ipv6.port, 5025);
}

TEST(ResourceName, ADescriptionShowsAControlCharacterAsAQuestionMark) {
  visacom::ResourceAddress address;
  // Clears any failure pending on this thread first, so the description read below can only come
  // from this parse.
  visacom::detail::ClearPendingFailure();
  // The sv literal keeps the embedded NUL. The expected text turns both the NUL and the newline
  // into '?' and names the first control character, 0x00.
  ASSERT_EQ(visacom::RunEntry(IidOf<IResourceManager>(),
                              [&] { return visacom::ParseResourceName(L"ASRL/dev/pts/0\0/x\n::INSTR"sv, &address); }),
            VISA_E_INVALID_RESOURCE_NAME);
  EXPECT_EQ(ThreadErrorDescription(),
            L"\"ASRL/dev/pts/0?/x?::INSTR\" is not a valid resource name: it holds the control character 0x00.");
}

}  // namespace
