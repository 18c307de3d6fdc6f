// Close from another thread while a read waits without limit on a silent
// instrument: the read ends with a failure and the session closes, both at
// once, over a socket and over a serial line.
#include <chrono>
#include <functional>
#include <future>

#include "blocked_thread.h"
#include "pseudo_terminal_support.h"
#include "session_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPrompt = std::chrono::seconds(1);

// unblock ends the read the way the instrument would, should Close wait
// behind it, so that a failing test still ends.
void ExpectCloseEndsAPendingRead(const ComPtr<IVisaSession>& session, const std::function<void()>& unblock) {
  const ComPtr<IMessage> message = MessageOf(session);
  ASSERT_TRUE(message);
  ASSERT_EQ(session->put_Timeout(VISA_TIMEOUT_INFINITE), S_OK);
  HRESULT read_status = S_OK;
  Clock::time_point read_end;
  CBlockedThread reader([&] {
    ReadBytes(message.Get(), 100, &read_status);
    read_end = Clock::now();
  });
  ASSERT_TRUE(reader.IsBlocked());

  const auto start = Clock::now();
  auto closed = std::async(std::launch::async, [&] { return session->Close(); });
  const bool prompt = closed.wait_for(kPrompt) == std::future_status::ready;
  EXPECT_TRUE(prompt) << "Close waited behind the pending read";
  if (!prompt) unblock();
  EXPECT_EQ(closed.get(), S_OK);
  reader.Join();
  EXPECT_LT(read_end - start, kPrompt);
  EXPECT_EQ(read_status, VISA_E_INVALID_OBJECT);
  LONG timeout = 0;
  EXPECT_EQ(session->get_Timeout(&timeout), VISA_E_INVALID_OBJECT);
}

TEST_F(TcpSessionTest, CloseEndsAReadThatWaitsWithoutLimit) {
  ExpectCloseEndsAPendingRead(session_, [&] { peer_.CloseConnection(); });
  EXPECT_TRUE(peer_.SeesClose());
}

TEST(SerialClose, CloseEndsAReadThatWaitsWithoutLimit) {
  ScopedRegistryRoot registry;
  PseudoTerminal pty;
  ComPtr<IVisaSession> session;
  ASSERT_EQ(OpenSession(pty.ResourceName(), &session), S_OK) << LastErrorDescription();
  ExpectCloseEndsAPendingRead(session, [&] { pty.CloseController(); });
  // The port is free again.
  ComPtr<IVisaSession> again;
  EXPECT_EQ(OpenSession(pty.ResourceName(), &again), S_OK) << LastErrorDescription();
}

}  // namespace
