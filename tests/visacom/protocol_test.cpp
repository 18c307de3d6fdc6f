// The 488.2-strings protocol: status byte, trigger and clear as commands,
// refused under the normal protocol.
#include <thread>

#include "session_support.h"

namespace {

class StringsProtocolTest : public TcpSessionTest {
 protected:
  void SetUp() override {
    TcpSessionTest::SetUp();
    ASSERT_EQ(message_->put_IOProtocol(VISA_PROT_4882_STRS), S_OK);
    ASSERT_EQ(session_->put_Timeout(1000), S_OK);
  }
};

TEST_F(StringsProtocolTest, ReadStbAsksAndParsesTheReply) {
  peer_.Send("+72\n");
  SHORT status_byte = -1;
  ASSERT_EQ(message_->ReadSTB(&status_byte), S_OK);
  EXPECT_EQ(status_byte, 72);
  EXPECT_EQ(peer_.Receive(6), "*STB?\n");
}

TEST_F(StringsProtocolTest, MalformedStatusRepliesAreIoErrors) {
  for (const std::string& reply : {std::string("abc\n"), std::string("300\n"), std::string(100, '1') + "\n"}) {
    SCOPED_TRACE(reply);
    ASSERT_EQ(message_->Clear(), S_OK);
    peer_.Receive(5);
    peer_.Send(reply);
    SHORT status_byte = -1;
    EXPECT_EQ(message_->ReadSTB(&status_byte), VISA_E_IO);
    EXPECT_EQ(status_byte, -1);
  }
}

TEST_F(StringsProtocolTest, TriggerAndClearSendTheirCommands) {
  ASSERT_EQ(message_->AssertTrigger(VISA_TRIG_PROT_DEFAULT), S_OK);
  EXPECT_EQ(peer_.Receive(5), "*TRG\n");
  EXPECT_EQ(message_->AssertTrigger(VISA_TRIG_PROT_ON), VISA_E_INVALID_PROTOCOL);
  EXPECT_EQ(message_->AssertTrigger(VISA_TRIG_PROT_SYNC), VISA_E_INVALID_PROTOCOL);
  peer_.Send("stale reply\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(message_->Clear(), S_OK);
  EXPECT_EQ(peer_.Receive(1, std::chrono::milliseconds(100)), "");
}

}  // namespace
