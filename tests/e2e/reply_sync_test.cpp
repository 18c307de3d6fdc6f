// Message sync end to end, against the simulated load on loopback TCP: after
// a read that leaves part of its reply, or a block whose data end the way a
// message does, each later query still gets its own reply.
#include <functional>
#include <string>
#include <vector>

#include "sim_driver_support.h"

namespace {

using ReplySyncTest = SimDriverTest;

constexpr const wchar_t* kIdentity = L"Vandrel,QuobelP,SIM000001,1.0";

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

// A definite block whose last data byte is the line feed that ends a socket's
// messages, or whose data end with the read terminator: the raw read that
// brings the block ends at that byte, and the block's own line end follows.
// Each block read takes the byte as data and leaves the next reply in step,
// the block arriving in the header's raw read or over several.
TEST_F(ReplySyncTest, BlocksWhoseDataEndLikeAMessageLeaveTheNextReplyInStep) {
  Connect();
  struct Form {
    const char* name;
    // Reads the block and hands back the bytes it delivered.
    std::function<HRESULT(IIoSession&, std::string*)> read;
    size_t delivered;
  };
  const auto bytes_of = [](const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); };
  const auto typed = [&](auto zero, LONG count) {
    return [=](IIoSession& s, std::string* got) {
      std::vector<decltype(zero)> values(16);
      LONG n = 0;
      const HRESULT hr = s.ReadBlock(values.data(), count, &n, false, true, -2);
      *got = bytes_of(values.data(), static_cast<size_t>(n) * sizeof(zero));
      return hr;
    };
  };
  const auto array = [&](LONG code) {
    return [=](IIoSession& s, std::string* got) {
      SAFEARRAY* block = nullptr;
      const HRESULT hr = s.ReadBlock(&block, code, false, true, -2);
      if (block) {
        *got = bytes_of(block->pvData, block->rgsabound[0].cElements * block->cbElements);
        SafeArrayDestroy(block);
      }
      return hr;
    };
  };
  const Form forms[] = {
      {"bytes", typed(BYTE{}, 16), 8},
      {"bytes, fewer than the header's length", typed(BYTE{}, 3), 3},
      {"doubles", typed(double{}, 4), 8},
      {"SAFEARRAY of bytes", array(0), 8},
      {"SAFEARRAY of doubles", array(5), 8},
      {"%#b through Scanf",
       [&](IIoSession& s, std::string* got) {
         char data[16] = {};
         LONG n = 16;
         const HRESULT hr = s.Scanf(L"%#b", &n, data);
         *got = bytes_of(data, static_cast<size_t>(n));
         return hr;
       },
       8},
  };
  struct Data {
    const wchar_t* hex;
    std::string bytes;
  };
  const Data data_ends[] = {
      {L"414243444546470A", "ABCDEFG\n"},
      {L"4142434445460D0A", "ABCDEF\r\n"},
      {L"3FF000000000000A", std::string("\x3F\xF0\0\0\0\0\0\x0A", 8)},
  };
  session().SetSwapBytes(false);  // the bytes as they lie
  for (const wchar_t* terminator : {L"\r\n", L"\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(terminator)));
    session().SetReadTerminator(terminator);
    // The load ends its replies with "\r\n"; a read terminator "\n" leaves the "\r".
    const std::wstring want_identity = std::wstring(kIdentity) + (terminator[0] == L'\n' ? L"\r" : L"");
    for (const Data& data : data_ends) {
      SCOPED_TRACE(testing::PrintToString(data.bytes));
      // The instrument buffer's raw reads: the whole reply, or five bytes at a time.
      for (const LONG raw_read : {LONG{4096}, LONG{5}}) {
        SCOPED_TRACE(raw_read);
        ASSERT_EQ(session().SetBufferSize(0, raw_read), S_OK);
        for (const Form& form : forms) {
          SCOPED_TRACE(form.name);
          ASSERT_EQ(session().WriteStringNoPoll(std::wstring(L"SIM:DATA? ") + data.hex, true, -2), S_OK);
          std::string got;
          EXPECT_EQ(form.read(session(), &got), S_OK);
          EXPECT_EQ(got, data.bytes.substr(0, form.delivered));
          std::wstring identity;
          EXPECT_EQ(session().QueryString(std::wstring(L"*IDN?"), &identity, -2), S_OK);
          EXPECT_EQ(identity, want_identity);
        }
      }
    }
  }
}

}  // namespace
