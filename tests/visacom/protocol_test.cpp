// The 488.2-strings protocol: status byte, trigger and clear as commands,
// refused under the normal protocol.
#include <future>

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
};

TEST_F(StringsProtocolTest, ReadStbAsksAndParsesTheReply) {
  auto request = AnswerStatusRequest("+72\n");
  SHORT status_byte = -1;
  ASSERT_EQ(message_->ReadSTB(&status_byte), S_OK);
  EXPECT_EQ(status_byte, 72);
  EXPECT_EQ(request.get(), "*STB?\n");
}

TEST_F(StringsProtocolTest, MalformedStatusRepliesAreIoErrors) {
  for (const std::string& reply : {std::string("abc\n"), std::string("300\n"), std::string("-0\n"), std::string(100, '1') + "\n"}) {
    SCOPED_TRACE(reply);
    ASSERT_EQ(message_->Clear(), S_OK);
    peer_.Receive(5);
    auto request = AnswerStatusRequest(reply);
    SHORT status_byte = -1;
    EXPECT_EQ(message_->ReadSTB(&status_byte), VISA_E_IO);
    EXPECT_EQ(status_byte, -1);
    EXPECT_EQ(request.get(), "*STB?\n");
  }
}

// Input that came before the request, whether still in the connection or
// kept from an earlier read, is no status byte: it is dropped, and the
// answer to the request is not left for the next read.
TEST_F(StringsProtocolTest, ReadStbReadsTheAnswerToItsOwnRequest) {
  struct Row {
    const char* name;
    std::string earlier;  // sent before the request
    LONG read_first;      // bytes read of it before ReadSTB
  };
  const Row rows[] = {{"unread in the connection", "+16\n", 0}, {"kept from a read", "ab\n+16\n", 3}};
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(session_->put_Timeout(1000), S_OK);
    peer_.Send(row.earlier);
    ASSERT_TRUE(peer_.WaitUntilDelivered());
    HRESULT status = S_OK;
    if (row.read_first > 0) ReadBytes(Message(), row.read_first, &status);
    auto request = AnswerStatusRequest("+72\n");
    SHORT status_byte = -1;
    EXPECT_EQ(message_->ReadSTB(&status_byte), S_OK);
    EXPECT_EQ(status_byte, 72);
    EXPECT_EQ(request.get(), "*STB?\n");
    ASSERT_EQ(session_->put_Timeout(50), S_OK);
    EXPECT_EQ(ReadBytes(Message(), 100, &status), "");
    EXPECT_EQ(status, VISA_E_TIMEOUT);
  }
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
