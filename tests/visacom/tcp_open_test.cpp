// Opening a socket by its name: which peer a name reaches, and names that
// reach none.
#include "session_support.h"

namespace {

using namespace std::literals;
using std::chrono::milliseconds;

TEST(TcpSessionOpen, BracketedIpv6AddressOpensASocketToIt) {
  if (!HasIpv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback address";
  ScopedRegistryRoot registry;
  LoopbackPeer peer(LoopbackFamily::IPv6);
  const std::wstring port = std::to_wstring(peer.Port());
  ComPtr<IVisaSession> session;
  ASSERT_EQ(OpenSession(L"TCPIP::[::1]::" + port + L"::SOCKET", &session), S_OK) << ThreadErrorDescription();
  ASSERT_GE(peer.Accept(), 0);
  EXPECT_EQ(GetText(session.Get(), VISA_ATTR_RSRC_NAME), L"TCPIP0::[::1]::" + port + L"::SOCKET");
  EXPECT_EQ(GetText(session.Get(), VISA_ATTR_TCPIP_ADDR), L"::1");
  peer.Send("ready\n");
  const ComPtr<IMessage> message = MessageOf(session);
  ASSERT_EQ(message->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  HRESULT status = E_FAIL;
  EXPECT_EQ(ReadBytes(message.Get(), 100, &status), "ready\n");
}

// The system would read such a name only up to its NUL: it must not connect
// to what the text before the NUL names.
TEST(TcpSessionOpen, NameWithAControlCharacterConnectsNowhere) {
  ScopedRegistryRoot registry;
  LoopbackPeer peer;
  const std::wstring port = std::to_wstring(peer.Port());
  for (const std::wstring& name : {L"TCPIP::127.0.0.1\0garbage::"s + port + L"::SOCKET",
                                   L"TCPIP::127.0.0.1::"s + port + L"::SOCKET\0"s,
                                   L"TCPIP::127.0.0.1\n::"s + port + L"::SOCKET"}) {
    ComPtr<IVisaSession> session;
    EXPECT_EQ(OpenSession(name, &session), VISA_E_INVALID_RESOURCE_NAME);
    EXPECT_FALSE(session);
  }
  EXPECT_LT(peer.Accept(milliseconds(50)), 0);
}

}  // namespace
