// Close from another thread while a read waits without limit on a silent
// instrument: the read ends with a failure and the session closes, both at
// once, over a socket and over a serial line.
#include <chrono>
#include <functional>
#include <future>

#include "blocked_thread.h"
#include "next_call_hook_support.h"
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

// Close shuts the socket down just after a write last looked at the session
// and before its send: the send fails, and the write reports the close, as
// every operation that Close ends does, not a lost connection.
TEST_F(TcpSessionTest, CloseBeforeAWritesSendEndsItAsClosed) {
  std::future<HRESULT> closed;
  CBeforeNextSendOrPoll close_first([&] {
    closed = std::async(std::launch::async, [&] { return session_->Close(); });
    // The socket is shut down once the peer sees it close; Close then waits behind the write.
    EXPECT_TRUE(peer_.SeesClose());
  });
  EXPECT_EQ(WriteBytes(message_.Get(), "DATA\n"), VISA_E_INVALID_OBJECT);
  EXPECT_TRUE(close_first.Ran());
  ASSERT_TRUE(closed.valid());
  EXPECT_EQ(closed.get(), S_OK);
}

TEST(SerialClose, CloseEndsAReadThatWaitsWithoutLimit) {
  ScopedRegistryRoot registry;
  PseudoTerminal pty;
  ComPtr<IVisaSession> session;
  ASSERT_EQ(OpenSession(pty.ResourceName(), &session), S_OK) << ThreadErrorDescription();
  ExpectCloseEndsAPendingRead(session, [&] { pty.CloseController(); });
  // The port is free again.
  ComPtr<IVisaSession> again;
  EXPECT_EQ(OpenSession(pty.ResourceName(), &again), S_OK) << ThreadErrorDescription();
}

}  // namespace

namespace {

// A serial write that ends its message with a break, on a line the instrument
// has stopped with XOFF: its bytes cannot leave the port, so the write ends at
// its timeout, or at once when another thread closes the session. Finish
// sends XON should the write wait on, so that a failing test still ends.
class SerialBreakEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenSession(pty_.ResourceName(), &session_), S_OK) << ThreadErrorDescription();
    ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_FLOW_CNTRL, VISA_ASRL_FLOW_XON_XOFF), S_OK);
    ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_END_OUT, VISA_ASRL_END_BREAK), S_OK);
    pty_.StopLine();  // XOFF: the port may send nothing more
    message_ = MessageOf(session_);
    ASSERT_TRUE(message_);
  }
  std::future<HRESULT> StartWrite() {
    return std::async(std::launch::async, [this] { return WriteBytes(message_.Get(), "DATA\n"); });
  }
  // The write's status; a failure when it still waits after `allowed`.
  HRESULT Finish(std::future<HRESULT>& write, std::chrono::milliseconds allowed) {
    const bool prompt = write.wait_for(allowed) == std::future_status::ready;
    EXPECT_TRUE(prompt) << "the write waited on behind a stopped line";
    if (!prompt) pty_.Send("\x11");  // XON
    return write.get();
  }

  ScopedRegistryRoot registry_;
  PseudoTerminal pty_;
  ComPtr<IVisaSession> session_;
  ComPtr<IMessage> message_;
};

TEST_F(SerialBreakEnd, AStoppedLineEndsTheWriteAtItsTimeout) {
  ASSERT_EQ(session_->put_Timeout(300), S_OK);
  auto write = StartWrite();
  EXPECT_EQ(Finish(write, std::chrono::milliseconds(300) + kPrompt), VISA_E_TIMEOUT);
}

TEST_F(SerialBreakEnd, CloseEndsAWriteThatWaitsWithoutLimit) {
  ASSERT_EQ(session_->put_Timeout(VISA_TIMEOUT_INFINITE), S_OK);
  auto write = StartWrite();
  // The write waits for the line.
  EXPECT_EQ(write.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  auto closed = std::async(std::launch::async, [this] { return session_->Close(); });
  EXPECT_EQ(Finish(write, kPrompt), VISA_E_INVALID_OBJECT);
  EXPECT_EQ(closed.get(), S_OK);
}

}  // namespace
