// The VISA-COM session against the simulated load: bulk replies, statuses of
// the raw reads, timeouts, misbehaving peers and the closed state.
#include <cstring>
#include <vector>

#include "contracts/keep_timeout.h"
#include "iosession/visa_com_session.h"
#include "iosession/visa_value_translations.h"
#include "sim_driver_support.h"

namespace {

// Compared against the result of reads below that time out.
constexpr HRESULT kVisaTimeout = MakeHResult(0x80040015);

// The value the load's SIM:BLOCK? and SIM:LIST? replies hold at index i, as the checks expect:
// index 2 gives 1.002.
double Sample(LONG i) { return 1.0 + i * 1e-3; }

using VisaComSessionTest = SimDriverTest;

// A TCP resource gives a socket session with line-feed termination (10) enabled and END sent on
// writes, and its direct IO hands out a formatted IO interface.
TEST_F(VisaComSessionTest, ASocketOpensWithLineFeedTerminationAndEnd) {
  Connect();
  LONG type = -1;
  ASSERT_EQ(load_->GetVisaComSession()->GetSessionInfo()->GetInterfaceType(&type), S_OK);
  EXPECT_EQ(type, kVisaInterfaceTcpip);
  BYTE character = 0;
  bool enabled = false, end = false;
  EXPECT_EQ(session().GetTerminationCharacter(&character), S_OK);
  EXPECT_EQ(character, 10);
  EXPECT_EQ(session().GetTerminationCharacterEnabled(&enabled), S_OK);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(load_->GetVisaComSession()->GetLowLevelIo()->GetSendEndEnabled(&end), S_OK);
  EXPECT_TRUE(end);
  ComPtr<IFormattedIO488> formatted_io;
  EXPECT_EQ(load_->GetVisaComSession()->GetDirectIo()->GetFormattedIoInterface(formatted_io.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_TRUE(formatted_io);
}

// With line-feed termination enabled, the block read must not stop at line-feed bytes inside the
// doubles, and the following *OPC? must read its own "1".
TEST_F(VisaComSessionTest, ABlockOfDoublesCrossesLineFeedBytesWhole) {
  Connect();
  session().SetSwapBytes(false);  // the load sends little-endian doubles
  constexpr LONG kCount = 4096;   // 32 KiB, many bytes of them line feeds
  std::vector<double> values(kCount);
  LONG count = 0;
  ASSERT_EQ(session().WriteString(std::wstring(L"SIM:BLOCK? 4096"), true, kKeepTimeout), S_OK);
  ASSERT_EQ(session().ReadBlock(values.data(), kCount, &count, true, true, kKeepTimeout), S_OK);
  ASSERT_EQ(count, kCount);
  for (LONG i = 0; i < kCount; ++i) ASSERT_EQ(values[i], Sample(i)) << i;
  // Nothing of the block is left for the next reply.
  std::wstring reply;
  EXPECT_EQ(session().QueryString(std::wstring(L"*OPC?"), &reply, kKeepTimeout), S_OK);
  EXPECT_EQ(reply, L"1");
}

// QueryList has to gather the 20000 comma-separated values over several reads, and
// ASSERT_DOUBLE_EQ allows for rounding through text.
TEST_F(VisaComSessionTest, AListLongerThanTheBufferKeepsEveryElement) {
  Connect();
  constexpr LONG kCount = 20000;
  std::vector<double> values(kCount);
  LONG count = 0;
  ASSERT_EQ(session().QueryList(std::wstring(L"SIM:LIST? 20000"), values.data(), kCount, &count, L",", kKeepTimeout), S_OK);
  ASSERT_EQ(count, kCount);
  for (LONG i = 0; i < kCount; ++i) ASSERT_DOUBLE_EQ(values[i], Sample(i)) << i;
}

TEST_F(VisaComSessionTest, RawReadsTellTheTerminationCharacterFromTheCount) {
  Connect();
  ILowLevelIo& raw = *load_->GetVisaComSession()->GetLowLevelIo();
  ASSERT_EQ(raw.LowLevelWriteStringNoPoll(std::wstring(L"*IDN?\n"), nullptr, kKeepTimeout), S_OK);
  BYTE bytes[64] = {};
  LONG got = 0;
  // Asking for 7 bytes of a longer reply returns S_MORE_DATA with exactly 7. The next read, with
  // room to spare, stops at the line feed with S_TERM_CHAR, "\r\n" included.
  EXPECT_EQ(raw.LowLevelReadNoPoll(bytes, 7, &got, kKeepTimeout), S_MORE_DATA);
  EXPECT_EQ(got, 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 7), "Vandrel");
  EXPECT_EQ(raw.LowLevelReadNoPoll(bytes, sizeof bytes, &got, kKeepTimeout), S_TERM_CHAR);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), ",QuobelP,SIM000001,1.0\r\n");
}

TEST_F(VisaComSessionTest, TimeoutsComeBackUnchangedAndTheCallTimeoutIsRestored) {
  Connect();
  ILowLevelIo& raw = *load_->GetVisaComSession()->GetLowLevelIo();
  BYTE byte = 0;
  LONG got = -1;
  // A zero timeout with no bytes waiting fails with the timeout code.
  EXPECT_EQ(raw.LowLevelReadNoPoll(&byte, 1, &got, 0), kVisaTimeout);  // nothing waits: at once
  LONG timeout = 0;
  EXPECT_EQ(session().GetTimeout(&timeout), S_OK);
  // The call's own timeout of 0 did not replace the session's, which is still the 4000 it had
  // before.
  EXPECT_EQ(timeout, 4000);
  EXPECT_EQ(session().SetTimeout(-1), S_OK);  // no limit
  EXPECT_EQ(session().GetTimeout(&timeout), S_OK);
  EXPECT_EQ(timeout, -1);
}

// Each fault set on the load changes how it answers the next measurement. One byte per write still
// reads 10.0, silence times out at 300 ms, and garbage fails.
TEST_F(VisaComSessionTest, MisbehavingPeersGiveClearErrorsAndLoseNothing) {
  Connect();
  ASSERT_EQ(session().SetTimeout(300), S_OK);
  const auto misbehave = [&](const wchar_t* fault) {
    ASSERT_EQ(session().WriteString(std::wstring(L"SIM:FAULT ") + fault, true, kKeepTimeout), S_OK);
  };
  double volts = 0;
  misbehave(L"SPLIT");  // one byte per write
  EXPECT_EQ(load()->MeasureVoltage(&volts), S_OK);
  EXPECT_EQ(volts, 10.0);
  misbehave(L"SILENT");
  EXPECT_EQ(load()->MeasureVoltage(&volts), kVisaTimeout);
  misbehave(L"GARBAGE");
  EXPECT_TRUE(FAILED(load()->MeasureVoltage(&volts)));
  misbehave(L"CLOSE");  // half a reply, then the connection ends
  // The first measurement after CLOSE gets half a reply and its result is not checked. The one
  // after it must fail on the ended connection, and Close still succeeds and frees the load.
  load()->MeasureVoltage(&volts);
  EXPECT_TRUE(FAILED(load()->MeasureVoltage(&volts)));
  EXPECT_EQ(load()->Close(), S_OK);
  EXPECT_TRUE(LoadIsFree());
}

// A session that was never opened returns kNotConnected from each call that needs the connection.
// GetSwapBytes still reports true and Close succeeds.
TEST_F(VisaComSessionTest, AClosedSessionTouchesNothingAndAnswersMessage12) {
  CVisaComSession closed;
  BYTE byte = 0;
  LONG got = 0, timeout = 0;
  SHORT status = 0;
  bool on = false;
  EXPECT_EQ(closed.ReadStatusByte(&status), kNotConnected);
  EXPECT_EQ(closed.Clear(), kNotConnected);
  EXPECT_EQ(closed.GetTimeout(&timeout), kNotConnected);
  EXPECT_EQ(closed.SetTerminationCharacter(10), kNotConnected);
  EXPECT_EQ(closed.GetSendEndEnabled(&on), kNotConnected);
  EXPECT_EQ(closed.LowLevelReadNoPoll(&byte, 1, &got, kKeepTimeout), kNotConnected);
  EXPECT_EQ(closed.LowLevelWriteStringNoPoll(std::wstring(L"x"), &got, kKeepTimeout), kNotConnected);
  EXPECT_EQ(closed.LockResource(0, 0, L"", nullptr), kNotConnected);
  EXPECT_EQ(closed.UnlockResource(), kNotConnected);
  EXPECT_TRUE(closed.GetSwapBytes());
  EXPECT_EQ(closed.Close(), S_OK);
}

// A null out pointer gives kNullPointer plus a description naming the method and parameter. Lock
// mode 2 is refused with kIoError, while mode 0 with timeout 100 locks and unlocks.
TEST_F(VisaComSessionTest, NullPointersAndRefusedLockModesAreReported) {
  Connect();
  EXPECT_EQ(session().ReadStatusByte(nullptr), kNullPointer);
  EXPECT_EQ(TakeThreadError().description, L"Quobel: Null pointer passed for method ReadStatusByte, parameter psStatusByte.");
  std::wstring key;
  EXPECT_EQ(session().LockResource(2, 0, L"", &key), kIoError);
  EXPECT_NE(TakeThreadError().description.find(L"Unsupported VISA session access mode."), std::wstring::npos);
  EXPECT_EQ(session().LockResource(0, 100, L"", &key), S_OK);
  EXPECT_EQ(session().UnlockResource(), S_OK);
}

TEST_F(VisaComSessionTest, ReopeningClosesTheEarlierConnectionFirst) {
  Connect();
  // The load serves one controller at a time: the new connection is served
  // only when the old one has gone.
  Quobel& driver = *load_.Get();
  // Initialize on the already open session must drop the old connection before the new one is
  // served, and *OPC? then answers on the new one.
  ASSERT_EQ(session().Initialize(TcpResource(), &driver, driver.GetErrorReporter(), &driver), S_OK);
  ASSERT_EQ(session().SetTimeout(3000), S_OK);
  std::wstring reply;
  EXPECT_EQ(session().QueryString(std::wstring(L"*OPC?"), &reply, kKeepTimeout), S_OK);
  EXPECT_EQ(reply, L"1");
}

}  // namespace
