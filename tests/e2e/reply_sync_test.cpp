// Message sync end to end, against the simulated load on loopback TCP: after
// a read that leaves part of its reply, a block whose data end the way a
// message does, a driver query whose reply holds more than it reads, comes
// after the query gave up or runs past the reply limit, each later query
// still gets its own reply.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "contracts/keep_timeout.h"
#include "iosession/io_session.h"
#include "platform/text_encoding.h"
#include "port_traffic.h"
#include "sim_client_support.h"
#include "sim_driver_support.h"
#include "block_read_forms_support.h"

namespace {

using ReplySyncTest = SimReadingsTest;

using iosession_test::BlockDataEndingLikeAMessage;
using iosession_test::BlockReadForm;
using iosession_test::BlockReadForms;

constexpr const wchar_t* kIdentity = L"Vandrel,QuobelP,SIM000001,1.0";

const auto Hex = HexBytes;

// A query that reads one number of a longer reply returns S_MORE_DATA and
// does not poll: a poll in the middle would read the rest of the list as the
// status answer, and every later query would get the reply before its own.
TEST_F(ReplySyncTest, AQueryThatLeavesPartOfItsReplyDoesNotPollAndLaterQueriesGetTheirOwn) {
  Connect(L"Cache=false, QueryInstrStatus=true");
  using Query = std::function<HRESULT(IIoSession&, double*)>;
  const std::vector<std::pair<const char*, Query>> queries = {
      {"Queryf", [](IIoSession& s, double* v) { return s.Queryf(L"SIM:LIST? 3\n", L"%lf", v); }},
      {"QueryfWithTimeout",
       [](IIoSession& s, double* v) { return s.QueryfWithTimeout(L"SIM:LIST? 3\n", L"%lf", 3000, v); }},
  };
  for (const auto& [name, query] : queries) {
    SCOPED_TRACE(name);
    double first = 0;
    EXPECT_EQ(query(session(), &first), S_MORE_DATA);
    EXPECT_EQ(first, 1.0);
    for (int i = 0; i < 2; ++i) {
      std::wstring identity;
      EXPECT_EQ(session().Queryf(L"*IDN?\n", L"%$Ct", &identity), S_OK);
      EXPECT_EQ(identity, kIdentity);
    }
    EXPECT_EQ(Received(), "SIM:LIST? 3\n*IDN?\n*ESR?\n*IDN?\n*ESR?\n");
  }
}

// The driver's own queries consume their whole reply: an error register
// answered with text after its number leaves nothing for the next query, so
// each later member reads its own reply.
TEST_F(ReplySyncTest, AnErrorQueryReplyWithMoreThanItsNumberLeavesTheNextQueriesInStep) {
  Connect();
  TakeDistinctReadings();
  Received();
  for (const char* eer_reply : {"5,\"Overload\"\r\n", "5 \r\n", "5\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(eer_reply)));
    ASSERT_EQ(session().WriteString(L"SIM:ANSWER " + Hex(eer_reply), true, kKeepTimeout), S_OK);
    LONG code = -1;
    CBstr message;
    EXPECT_EQ(utility()->ErrorQuery(&code, &message), S_OK);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(message.View(), L"Instrument error 5.");
    QuobelModeEnum mode = QuobelModeConstantCurrent;
    EXPECT_EQ(load()->QueryMode(&mode), S_OK);
    EXPECT_EQ(mode, QuobelModeConstantConductance);
    ExpectOwnReadings(1);
    EXPECT_EQ(Received(), std::string("SIM:ANSWER ") + WideToNarrow(Hex(eer_reply)) + "\nEER?\nMODE?\nV?\nI?\n");
  }
}

// A reply that comes after its query gave up, whole or only its end, is
// dropped before the next query goes out, so it never answers a later one.
// The test waits until the late bytes have come (the kernel holds them unread
// for the session): a reply that arrives after the next command went out
// cannot be told from that command's answer.
TEST_F(ReplySyncTest, AReplyThatComesAfterItsQueryGaveUpNeverAnswersALaterQuery) {
  constexpr HRESULT kTimedOut = MakeHResult(0x80040015);
  constexpr int kTimeoutMs = 300;
  constexpr int kLateMs = 700;
  // Far past the late bytes' time, for a busy machine.
  constexpr auto kLateBytesDeadline = std::chrono::seconds(60);
  Connect();
  TakeDistinctReadings();
  ASSERT_EQ(session().SetTimeout(kTimeoutMs), S_OK);
  struct Row {
    const char* name;
    int on_time;  // the bytes of the reply that come before the timeout
  };
  for (const Row& r : {Row{"a whole reply late", 0}, Row{"a reply whose end comes late", 2}}) {
    SCOPED_TRACE(r.name);
    const std::wstring late = L"SIM:LATE " + std::to_wstring(r.on_time) + L" " + std::to_wstring(kLateMs);
    ASSERT_EQ(session().WriteString(late, true, kKeepTimeout), S_OK);
    double volts = -1;
    EXPECT_EQ(load()->MeasureVoltage(&volts), kTimedOut);
    const auto deadline = std::chrono::steady_clock::now() + kLateBytesDeadline;
    while (!BytesFromPortUnread(sim_.port()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(BytesFromPortUnread(sim_.port())) << "the late bytes never came";
    ExpectOwnReadings(3);
  }
}

// A reply that runs past the reply limit fails its query, and the rest of it,
// already arrived, is dropped before the next query goes out.
TEST_F(ReplySyncTest, AReplyLongerThanTheReplyLimitLeavesNothingForALaterQuery) {
  Connect();
  TakeDistinctReadings();
  dynamic_cast<CIoSession&>(session()).SetMaxReplyBytes(1000);
  const std::string reply = "1.5" + std::string(20000, ' ') + "9.75\n";
  ASSERT_EQ(session().WriteString(L"SIM:ANSWER " + Hex(reply), true, kKeepTimeout), S_OK);
  double volts = -1;
  EXPECT_EQ(load()->MeasureVoltage(&volts), kIoError);
  ExpectOwnReadings(3);
}

// A definite block whose last data byte is the line feed that ends a socket's
// messages, whose data end with the read terminator, or whose one data byte
// begins it: the raw read that brings the block ends at that byte or at the
// block's own line end ("\n" or "\r\n"). Each block read takes the data as
// data and the line end as the end, and leaves the next reply in step, the
// block arriving in the header's raw read or over several.
TEST_F(ReplySyncTest, BlocksWhoseDataEndLikeAMessageLeaveTheNextReplyInStep) {
  Connect();
  session().SetSwapBytes(false);  // the bytes as they lie
  for (const wchar_t* terminator : {L"\r\n", L"\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(terminator)));
    session().SetReadTerminator(terminator);
    // The load ends its replies with "\r\n"; a read terminator "\n" leaves the "\r".
    const std::wstring want_identity = std::wstring(kIdentity) + (terminator[0] == L'\n' ? L"\r" : L"");
    for (const char* block_end : {"\n", "\r\n"}) {
      SCOPED_TRACE("block end " + testing::PrintToString(std::string(block_end)));
      for (const std::string& data : BlockDataEndingLikeAMessage()) {
        SCOPED_TRACE(testing::PrintToString(data));
        const std::string reply = "#1" + std::to_string(data.size()) + data + block_end;
        // The instrument buffer's raw reads: the whole reply, or five bytes at a time.
        for (const LONG raw_read : {LONG{4096}, LONG{5}}) {
          SCOPED_TRACE(raw_read);
          ASSERT_EQ(session().SetBufferSize(0, raw_read), S_OK);
          for (const BlockReadForm& form : BlockReadForms()) {
            SCOPED_TRACE(form.name);
            ASSERT_EQ(session().WriteStringNoPoll(L"SIM:ANSWER " + Hex(reply) + L";*OPC?", true, kKeepTimeout), S_OK);
            std::string got;
            EXPECT_EQ(form.read(session(), data.size(), &got), S_OK);
            EXPECT_EQ(got, data.substr(0, form.Delivered(data.size())));
            std::wstring identity;
            EXPECT_EQ(session().QueryString(std::wstring(L"*IDN?"), &identity, kKeepTimeout), S_OK);
            EXPECT_EQ(identity, want_identity);
          }
        }
      }
    }
  }
}

}  // namespace
