// Reads and writes over a TCP socket: what ends a read, bytes kept between
// reads, timeouts, the peer closing, writes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

#include "blocked_thread.h"
#include "session_support.h"
#include "visacom/session.h"

namespace {

using std::chrono::milliseconds;

TEST_F(TcpSessionTest, ReportsTheFactsOfTheSocket) {
  EXPECT_EQ(GetText(session_.Get(), VISA_ATTR_RSRC_NAME), peer_.ResourceName());
  EXPECT_EQ(GetText(session_.Get(), VISA_ATTR_RSRC_CLASS), L"SOCKET");
  EXPECT_EQ(GetText(session_.Get(), VISA_ATTR_INTF_INST_NAME), L"TCPIP0");
  EXPECT_EQ(GetText(session_.Get(), VISA_ATTR_TCPIP_ADDR), L"127.0.0.1");
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_TCPIP_PORT), static_cast<ULONG>(peer_.Port()));
  SHORT type = 0;
  ASSERT_EQ(session_->get_HardwareInterfaceType(&type), S_OK);
  EXPECT_EQ(type, VISA_INTF_TCPIP);
  LONG timeout = 0;
  ASSERT_EQ(session_->get_Timeout(&timeout), S_OK);
  EXPECT_EQ(timeout, 2000);
}

TEST(TcpSessionOpen, LowerCaseNameOpensTheSameSocket) {
  ScopedRegistryRoot registry;
  LoopbackPeer peer;
  ComPtr<IVisaSession> session;
  ASSERT_EQ(OpenSession(L"tcpip::127.0.0.1::" + std::to_wstring(peer.Port()) + L"::socket", &session), S_OK);
  EXPECT_GE(peer.Accept(), 0);
  CBstr name;
  ASSERT_EQ(session->get_ResourceName(&name), S_OK);
  EXPECT_EQ(name.Str(), L"TCPIP0::127.0.0.1::" + std::to_wstring(peer.Port()) + L"::SOCKET");
}

TEST(TcpSessionOpen, RefusedConnectionIsResourceNotFound) {
  ScopedRegistryRoot registry;
  ComPtr<IVisaSession> session;
  const std::wstring name = L"TCPIP0::127.0.0.1::" + std::to_wstring(ClosedLoopbackPort()) + L"::SOCKET";
  EXPECT_EQ(OpenSession(name, &session), VISA_E_RESOURCE_NOT_FOUND);
  EXPECT_FALSE(session);
  EXPECT_NE(ThreadErrorDescription().find(L"refused"), std::wstring::npos) << ThreadErrorDescription();
}

struct StopRow {
  int line;
  bool termination_enabled;
  std::vector<std::string> segments;  // sent one by one while the read waits
  LONG count;
  std::string want;
  HRESULT status;
  std::string next;  // what a second read of the rest gives
};

TEST_F(TcpSessionTest, ReadStopsAtTerminationCharacterOrCountAcrossSegments) {
  const StopRow rows[] = {
      {__LINE__, true, {"ab", "c\nde"}, 100, "abc\n", VISA_S_TERMINATION_CHARACTER, "de"},
      {__LINE__, true, {"abcdef"}, 4, "abcd", VISA_S_MAX_COUNT, "ef"},
      {__LINE__, true, {"abc\n"}, 4, "abc\n", VISA_S_TERMINATION_CHARACTER, ""},
      {__LINE__, false, {"a\nb", "\ncd"}, 5, "a\nb\nc", VISA_S_MAX_COUNT, "d"},
      {__LINE__, true, {"x", "y", "z", "\n"}, 100, "xyz\n", VISA_S_TERMINATION_CHARACTER, ""},
  };
  ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_TMO_VALUE, 200), S_OK);
  for (const StopRow& row : rows) {
    SCOPED_TRACE(row.line);
    ASSERT_EQ(message_->put_TerminationCharacterEnabled(ToVariantBool(row.termination_enabled)), S_OK);
    ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_TMO_VALUE, 5000), S_OK);
    HRESULT status = E_FAIL;
    std::string got;
    CBlockedThread read([&] { got = ReadBytes(Message(), row.count, &status); });
    for (const std::string& segment : row.segments) {
      peer_.Send(segment);
      ASSERT_TRUE(peer_.WaitUntilDelivered());
      read.IsBlocked();  // asleep again once it has taken the segment, unless the segment ended the read
    }
    read.Join();
    EXPECT_EQ(got, row.want);
    EXPECT_EQ(status, row.status);
    ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_TMO_VALUE, 100), S_OK);
    const std::string rest = ReadBytes(Message(), static_cast<LONG>(row.next.size()), &status);
    EXPECT_EQ(rest, row.next);
  }
}

TEST_F(TcpSessionTest, TerminationSwitchAppliesToBytesAlreadyReceived) {
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  peer_.Send("one\ntwo\nthree");
  HRESULT status = E_FAIL;
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "one\n");
  EXPECT_EQ(status, VISA_S_TERMINATION_CHARACTER);
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_FALSE), S_OK);
  EXPECT_EQ(ReadBytes(Message(), 6, &status), "two\nth");
  EXPECT_EQ(status, VISA_S_MAX_COUNT);
  ASSERT_EQ(message_->put_TerminationCharacter('e'), S_OK);
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "re");
  EXPECT_EQ(status, VISA_S_TERMINATION_CHARACTER);
}

TEST_F(TcpSessionTest, TimeoutLosesNothing) {
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  ASSERT_EQ(session_->put_Timeout(100), S_OK);
  peer_.Send("abc");
  HRESULT status = S_OK;
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "");
  EXPECT_EQ(status, VISA_E_TIMEOUT);
  peer_.Send("def\n");
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "abcdef\n");
  EXPECT_EQ(status, VISA_S_TERMINATION_CHARACTER);
}

TEST_F(TcpSessionTest, ZeroTimeoutReturnsAtOnceWithWhatHasArrived) {
  ASSERT_EQ(session_->put_Timeout(VISA_TIMEOUT_IMMEDIATE), S_OK);
  HRESULT status = S_OK;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadBytes(Message(), 10, &status), "");
  EXPECT_EQ(status, VISA_E_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  peer_.Send("ab");
  ASSERT_TRUE(peer_.WaitUntilDelivered());
  EXPECT_EQ(ReadBytes(Message(), 2, &status), "ab");
  EXPECT_EQ(status, VISA_S_MAX_COUNT);
}

// What a read kept and what the socket holds both count as waiting, and
// asking takes nothing.
TEST_F(TcpSessionTest, WaitingInputCountsKeptAndQueuedBytesWithoutTakingThem) {
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_AVAIL_NUM), 0u);
  peer_.Send("abc\ndef\n");
  ASSERT_TRUE(peer_.WaitUntilDelivered());
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_AVAIL_NUM), 8u);
  HRESULT status = S_OK;
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "abc\n");
  peer_.Send("gh");
  ASSERT_TRUE(peer_.WaitUntilDelivered());
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_AVAIL_NUM), 6u);
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "def\n");
  EXPECT_EQ(ReadBytes(Message(), 2, &status), "gh");
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_AVAIL_NUM), 0u);
}

// A peer that keeps sending cannot hold a read past its timeout: a large read
// ends at its deadline, and later reads deliver every byte once, in order.
TEST_F(TcpSessionTest, ReadsEndAtTheirDeadlineWhileThePeerKeepsSending) {
  // The reads start with the connection full, so bytes are there all along.
  PatternStream stream(peer_);
  ASSERT_TRUE(stream.HeldBack());
  constexpr LONG kLarge = 200 << 20;
  std::string delivered;
  for (const LONG timeout : {0, 100}) {
    SCOPED_TRACE(timeout);
    ASSERT_EQ(session_->put_Timeout(timeout), S_OK);
    HRESULT status = S_OK;
    const auto start = std::chrono::steady_clock::now();
    delivered += ReadBytes(Message(), kLarge, &status);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(timeout) + std::chrono::seconds(1));
    EXPECT_EQ(status, VISA_E_TIMEOUT);
  }
  const size_t sent = stream.Stop();
  ASSERT_EQ(session_->put_Timeout(5000), S_OK);
  while (delivered.size() < sent) {
    HRESULT status = S_OK;
    const LONG rest = static_cast<LONG>(std::min<size_t>(sent - delivered.size(), 1 << 20));
    delivered += ReadBytes(Message(), rest, &status);
    ASSERT_EQ(status, VISA_S_MAX_COUNT) << delivered.size() << " of " << sent;
  }
  for (size_t i = 0; i < delivered.size(); ++i) {
    ASSERT_EQ(delivered[i], LoopbackPeer::PatternByte(i)) << "byte " << i << " of " << sent;
  }
  ASSERT_EQ(session_->put_Timeout(100), S_OK);
  HRESULT status = S_OK;
  EXPECT_EQ(ReadBytes(Message(), 1, &status), "");
  EXPECT_EQ(status, VISA_E_TIMEOUT);
  // The large reads' storage went back once they were done. What stays is at
  // most the kept storage of the reader and of the session, each up to the
  // limit however much the timed reads had taken, and the reader's receive
  // chunk of 64 KiB.
  constexpr size_t kReceiveChunk = 64 * 1024;
  EXPECT_LE(static_cast<visacom::CSession*>(session_.Get())->HeldReceiveBytes(),
            2 * visacom::kKeptStorageLimit + kReceiveChunk);
}

// A read that times out leaves what it received where the reader keeps it.
// Behind 64 MiB kept from reads that timed out, against a peer that never
// pauses, reads with timeout 0 every 20 ms take a growing backlog along, and
// none of them copies a kept byte; a read that ends copies what it returns.
TEST_F(TcpSessionTest, TimedOutReadsDoNotMoveTheKeptBacklog) {
  constexpr LONG kLarge = std::numeric_limits<LONG>::max();
  constexpr size_t kBacklog = size_t{64} << 20;
  auto& session = *static_cast<visacom::CSession*>(session_.Get());
  HRESULT status = S_OK;
  {
    const std::string earlier(kBacklog, 'k');
    // Generous: under load the reads below take it in slowly.
    auto sent = std::async(std::launch::async, [&] { peer_.Send(earlier, std::chrono::seconds(300)); });
    ASSERT_EQ(session_->put_Timeout(100), S_OK);
    // Until the peer has sent it all (or given up), reads that time out take it
    // in; each waits 100 ms, so the count outlasts the peer's timeout.
    for (int read = 0; read < 5000 && sent.wait_for(milliseconds(0)) != std::future_status::ready; ++read) {
      ASSERT_EQ(ReadBytes(Message(), kLarge, &status), "");
      ASSERT_EQ(status, VISA_E_TIMEOUT);
    }
    sent.get();
  }
  PatternStream stream(peer_);
  ASSERT_TRUE(stream.HeldBack());
  ASSERT_EQ(session_->put_Timeout(VISA_TIMEOUT_IMMEDIATE), S_OK);
  for (int read = 0; read < 150; ++read) {
    ASSERT_EQ(ReadBytes(Message(), kLarge, &status), "");
    ASSERT_EQ(status, VISA_E_TIMEOUT);
    ASSERT_EQ(session.CopiedReceiveBytes(), 0u) << "after timed-out read " << read;
    std::this_thread::sleep_for(milliseconds(20));  // the reads' pace, while the peer sends
  }
  stream.Stop();
  EXPECT_GT(session.HeldReceiveBytes(), kBacklog);
  ASSERT_EQ(session_->put_Timeout(1000), S_OK);
  EXPECT_EQ(ReadBytes(Message(), 3, &status), "kkk");
  EXPECT_EQ(status, VISA_S_MAX_COUNT);
  EXPECT_EQ(session.CopiedReceiveBytes(), 3u);
}

// A socket read waits inside the receive itself; the wait follows the
// session's timeout as it changes: no limit, then a short one.
TEST_F(TcpSessionTest, ReadsWaitAsLongAsTheTimeoutInForceSays) {
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  ASSERT_EQ(session_->put_Timeout(VISA_TIMEOUT_INFINITE), S_OK);
  HRESULT status = E_FAIL;
  std::string got;
  CBlockedThread read([&] { got = ReadBytes(Message(), 100, &status); });
  EXPECT_TRUE(read.IsBlocked());
  peer_.Send("late\n");
  read.Join();
  EXPECT_EQ(got, "late\n");
  EXPECT_EQ(status, VISA_S_TERMINATION_CHARACTER);

  ASSERT_EQ(session_->put_Timeout(100), S_OK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "");
  EXPECT_EQ(status, VISA_E_TIMEOUT);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, milliseconds(90));
  EXPECT_LT(waited, std::chrono::seconds(3));
}

TEST_F(TcpSessionTest, PeerCloseEndsTheMessageThenTheConnectionIsLost) {
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  peer_.Send("partial");
  peer_.CloseConnection();
  HRESULT status = E_FAIL;
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "partial");
  EXPECT_EQ(status, S_OK);
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "");
  EXPECT_EQ(status, VISA_E_CONNECTION_LOST);
}

TEST_F(TcpSessionTest, WritesReachThePeer) {
  LONG written = 0;
  CBstr text(L"*IDN?\n");
  ASSERT_EQ(message_->WriteString(text.Get(), &written), S_OK);
  EXPECT_EQ(written, 6);
  EXPECT_EQ(peer_.Receive(6), "*IDN?\n");

  CSafeArray data(SafeArrayCreateVector(VT_UI1, 0, 4));
  std::memcpy(data.Get()->pvData, "ABCD", 4);
  ASSERT_EQ(message_->Write(data.Get(), 3, &written), S_OK);
  EXPECT_EQ(written, 3);
  EXPECT_EQ(peer_.Receive(3), "ABC");
  EXPECT_EQ(message_->Write(data.Get(), 5, &written), E_INVALIDARG);
  EXPECT_EQ(message_->Write(data.Get(), -1, &written), E_INVALIDARG);
  EXPECT_EQ(message_->Write(nullptr, 0, &written), E_POINTER);
}

TEST_F(TcpSessionTest, LargeWriteSendsEveryByte) {
  std::string block(4 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
  auto received = std::async(std::launch::async, [&] { return peer_.Receive(block.size(), std::chrono::seconds(20)); });
  LONG written = 0;
  EXPECT_EQ(WriteBytes(Message(), block, &written), S_OK);
  EXPECT_EQ(written, static_cast<LONG>(block.size()));
  EXPECT_TRUE(received.get() == block);
}

TEST_F(TcpSessionTest, WriteToAPeerThatNeverReadsTimesOut) {
  ASSERT_EQ(session_->put_Timeout(200), S_OK);
  const std::string block(64 << 20, 'x');
  EXPECT_EQ(WriteBytes(Message(), block), VISA_E_TIMEOUT);
}

TEST_F(TcpSessionTest, WriteAfterThePeerClosedFailsWithoutSignal) {
  peer_.CloseConnection();
  // The first writes may still succeed: the peer's refusal comes back after them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  HRESULT hr = S_OK;
  while (SUCCEEDED(hr) && std::chrono::steady_clock::now() < deadline) {
    hr = WriteBytes(Message(), std::string(1024, 'x'));
    if (SUCCEEDED(hr)) std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(hr, VISA_E_CONNECTION_LOST);
}

TEST_F(TcpSessionTest, ConcurrentWritersAreSerialised) {
  constexpr int kMessages = 100;
  const auto writer = [&](char tag) {
    const std::string message = std::string(500, tag) + "\n";
    for (int i = 0; i < kMessages; ++i) EXPECT_EQ(WriteBytes(Message(), message), S_OK);
  };
  auto received = std::async(std::launch::async, [&] { return peer_.Receive(2 * kMessages * 501); });
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();
  const std::string all = received.get();
  ASSERT_EQ(all.size(), 2u * kMessages * 501);
  for (size_t at = 0; at < all.size(); at += 501) {
    EXPECT_EQ(all.substr(at, 500), std::string(500, all[at])) << at;
  }
}

TEST_F(TcpSessionTest, FinalReleaseClosesTheConnection) {
  message_.Reset();
  session_.Reset();
  EXPECT_TRUE(peer_.SeesClose());
}

TEST_F(TcpSessionTest, ClosedSessionRefusesEveryOperation) {
  ASSERT_EQ(session_->Close(), S_OK);
  EXPECT_TRUE(peer_.SeesClose());
  HRESULT status = S_OK;
  ReadBytes(Message(), 1, &status);
  EXPECT_EQ(status, VISA_E_INVALID_OBJECT);
  LONG timeout = 0;
  EXPECT_EQ(session_->get_Timeout(&timeout), VISA_E_INVALID_OBJECT);
  EXPECT_EQ(session_->Close(), S_OK);
}

TEST_F(TcpSessionTest, LastStatusRecordsSuccessCodesAndFailures) {
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  peer_.Send("x\n");
  HRESULT status = S_OK;
  ReadBytes(Message(), 10, &status);
  HRESULT last = S_OK;
  ASSERT_EQ(session_->get_LastStatus(&last), S_OK);
  EXPECT_EQ(last, VISA_S_TERMINATION_CHARACTER);
  EXPECT_EQ(SetNumber(session_.Get(), 0x12345, 1), VISA_E_ATTRIBUTE_NOT_SUPPORTED);
  ASSERT_EQ(session_->get_LastStatus(&last), S_OK);
  EXPECT_EQ(last, VISA_E_ATTRIBUTE_NOT_SUPPORTED);
  EXPECT_NE(ThreadErrorDescription().find(L"not supported"), std::wstring::npos);
}

TEST_F(TcpSessionTest, MessageResourcesOfferNoRegisterOrAsyncInterfaces) {
  ComPtr<IAsyncMessage> async;
  ComPtr<IRegister> registers;
  ComPtr<ISharedRegister> shared;
  ComPtr<IEventManager> events;
  EXPECT_EQ(session_.As(&async), E_NOINTERFACE);
  EXPECT_EQ(session_.As(&registers), E_NOINTERFACE);
  EXPECT_EQ(session_.As(&shared), E_NOINTERFACE);
  EXPECT_EQ(session_.As(&events), S_OK);
}

}  // namespace
