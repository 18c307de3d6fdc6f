// The 488.2-strings protocol: status byte, trigger and clear as commands,
// refused under the normal protocol.
#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "next_call_hook_support.h"
#include "session_support.h"

namespace {

class StringsProtocolTest : public TcpSessionTest {
 protected:
  void SetUp() override {
    TcpSessionTest::SetUp();
    ASSERT_EQ(message_->put_IOProtocol(VISA_PROT_4882_STRS), S_OK);
    ASSERT_EQ(session_->put_Timeout(1000), S_OK);
  }
  // The instrument's side of a status byte exchange: it answers the request
  // with reply once the request has come; gives the request received.
  std::future<std::string> AnswerStatusRequest(const std::string& reply) {
    return std::async(std::launch::async, [this, reply] {
      std::string request = peer_.Receive(6);
      peer_.Send(reply);
      return request;
    });
  }
  // Sends bytes more than a socket holds at first and waits until all of them
  // wait in the component's socket. It holds more once the session has read
  // much at once, as in a long session: until it does, the session reads the
  // bytes away and they go again, for a bounded number of rounds.
  bool SendWhole(const std::string& bytes) {
    EXPECT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_FALSE), S_OK);
    bool delivered = false;
    for (int round = 0; round < 20 && !delivered; ++round) {
      auto sent = std::async(std::launch::async, [this, &bytes] { peer_.Send(bytes); });
      delivered = peer_.WaitUntilDelivered(std::chrono::seconds(1));
      HRESULT status = S_OK;
      if (!delivered) {
        EXPECT_EQ(ReadBytes(Message(), static_cast<LONG>(bytes.size()), &status), bytes);
      }
      sent.get();
    }
    EXPECT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
    return delivered;
  }
  static std::string Repeated(const std::string& line, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) all += line;
    return all;
  }
};

TEST_F(StringsProtocolTest, ReadStbAsksAndParsesTheReply) {
  auto request = AnswerStatusRequest("+72\n");
  SHORT status_byte = -1;
  ASSERT_EQ(message_->ReadSTB(&status_byte), S_OK);
  EXPECT_EQ(status_byte, 72);
  EXPECT_EQ(request.get(), "*STB?\n");
}

// A reply that is no status byte fails with a text that quotes it, its
// control characters shown escaped, so that it reaches no terminal raw.
TEST_F(StringsProtocolTest, MalformedStatusRepliesAreIoErrors) {
  struct Row {
    int line;
    std::string reply;
    std::wstring text;
  };
  const std::wstring not_a_number = L"\" is not a number from 0 to 255.";
  const Row rows[] = {
      {__LINE__, "abc\n", L"The status byte reply \"abc" + not_a_number},
      {__LINE__, "300\n", L"The status byte reply \"300" + not_a_number},
      {__LINE__, "-0\n", L"The status byte reply \"-0" + not_a_number},
      {__LINE__, "\x1B[2J\x7F\r\n", L"The status byte reply \"\\x1B[2J\\x7F" + not_a_number},
      {__LINE__, std::string(100, '1') + "\n", L"The status byte reply is longer than a status byte."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ASSERT_EQ(message_->Clear(), S_OK);
    peer_.Receive(5);
    auto request = AnswerStatusRequest(row.reply);
    SHORT status_byte = -1;
    EXPECT_EQ(message_->ReadSTB(&status_byte), VISA_E_IO);
    EXPECT_EQ(ThreadErrorDescription(), row.text);
    EXPECT_EQ(status_byte, -1);
    EXPECT_EQ(request.get(), "*STB?\n");
  }
}

// Input that came before the request, whether still in the connection or
// kept from an earlier read, is no status byte: it is dropped, however much
// of it there is, with what follows it until the connection stays quiet, and
// the answer to the request is not left for the next read. When the timeout
// ends that wait first, ReadSTB fails with it and sends no request.
TEST_F(StringsProtocolTest, ReadStbReadsTheAnswerToItsOwnRequest) {
  struct Row {
    const char* name;
    std::string earlier;  // sent before the request
    LONG read_first;      // bytes read of it before ReadSTB
    bool large;           // more than the connection holds at first
    std::string later;    // arrives once ReadSTB has dropped the earlier input, as it goes on
    LONG timeout;
    HRESULT expected;
  };
  const Row rows[] = {
      {"unread in the connection", "+16\n", 0, false, "", 5000, S_OK},
      {"kept from a read", "ab\n+16\n", 3, false, "", 5000, S_OK},
      {"more lines than the connection first holds", Repeated("7\n", 256 * 1024), 0, true, "", 5000, S_OK},
      {"lines waiting in the connection, then one more", "+16\n+17\n", 0, false, "+18\n", 5000, S_OK},
      {"lines kept from a read, then one more", "ab\n+16\n+17\n", 3, false, "+18\n", 5000, S_OK},
      {"a timeout shorter than the quiet wait", "+16\n", 0, false, "", 15, VISA_E_TIMEOUT},
  };
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(session_->put_Timeout(5000), S_OK);
    if (row.large) {
      ASSERT_TRUE(SendWhole(row.earlier));
    } else {
      peer_.Send(row.earlier);
      ASSERT_TRUE(peer_.WaitUntilDelivered());
    }
    HRESULT status = S_OK;
    if (row.read_first > 0) ReadBytes(Message(), row.read_first, &status);
    ASSERT_EQ(session_->put_Timeout(row.timeout), S_OK);
    std::future<std::string> request;
    if (row.expected == S_OK) request = AnswerStatusRequest("+72\n");
    std::optional<CBeforeNextSendOrPoll> more_input;
    if (!row.later.empty()) {
      more_input.emplace([&] {
        peer_.Send(row.later);
        EXPECT_TRUE(peer_.WaitUntilDelivered());
      });
    }
    SHORT status_byte = -1;
    EXPECT_EQ(message_->ReadSTB(&status_byte), row.expected);
    EXPECT_TRUE(!more_input || more_input->Ran()) << "the later input was never sent";
    if (row.expected == S_OK) {
      EXPECT_EQ(status_byte, 72);
      EXPECT_EQ(request.get(), "*STB?\n");
    } else {
      EXPECT_EQ(status_byte, -1);
      EXPECT_EQ(peer_.Receive(6, std::chrono::milliseconds(100)), "") << "the request went out";
    }
    ASSERT_EQ(session_->put_Timeout(50), S_OK);
    EXPECT_EQ(ReadBytes(Message(), 100, &status), "");
    EXPECT_EQ(status, VISA_E_TIMEOUT);
  }
}

// Input that never stops cannot be told from the answer: ReadSTB fails at
// its deadline with the timeout status instead of parsing what came earlier.
// The deadline passes at once, with the connection full: a longer one would
// let a busy machine hold the peer back long enough to look like the input's
// end, and the next line would be asked for and refused as no status byte.
TEST_F(StringsProtocolTest, ReadStbFailsWithTheTimeoutWhileInputKeepsArriving) {
  PatternStream stream(peer_);
  ASSERT_TRUE(stream.HeldBack());
  ASSERT_EQ(session_->put_Timeout(VISA_TIMEOUT_IMMEDIATE), S_OK);
  SHORT status_byte = -1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(message_->ReadSTB(&status_byte), VISA_E_TIMEOUT);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(status_byte, -1);
}

TEST_F(StringsProtocolTest, TriggerAndClearSendTheirCommands) {
  ASSERT_EQ(message_->AssertTrigger(VISA_TRIG_PROT_DEFAULT), S_OK);
  EXPECT_EQ(peer_.Receive(5), "*TRG\n");
  EXPECT_EQ(message_->AssertTrigger(VISA_TRIG_PROT_ON), VISA_E_INVALID_PROTOCOL);
  EXPECT_EQ(message_->AssertTrigger(VISA_TRIG_PROT_SYNC), VISA_E_INVALID_PROTOCOL);
  peer_.Send("stale reply\n");
  ASSERT_TRUE(peer_.WaitUntilDelivered());
  ASSERT_EQ(message_->Clear(), S_OK);
  EXPECT_EQ(peer_.Receive(5), "*CLS\n");
  ASSERT_EQ(session_->put_Timeout(50), S_OK);
  HRESULT status = S_OK;
  EXPECT_EQ(ReadBytes(Message(), 100, &status), "");
  EXPECT_EQ(status, VISA_E_TIMEOUT);
}

TEST_F(TcpSessionTest, NormalProtocolRefusesStatusByteAndTrigger) {
  SHORT status_byte = 0;
  EXPECT_EQ(message_->ReadSTB(&status_byte), VISA_E_INVALID_SETUP);
  EXPECT_EQ(message_->AssertTrigger(VISA_TRIG_PROT_DEFAULT), VISA_E_INVALID_SETUP);
  peer_.Send("pending");
  ASSERT_TRUE(peer_.WaitUntilDelivered());
  ASSERT_EQ(message_->Clear(), S_OK);
  EXPECT_EQ(peer_.Receive(1, std::chrono::milliseconds(100)), "");
}

}  // namespace
