// The read families of the generic session over the scripted low-level I/O:
// stored values, statuses, what is left of the reply, and the polls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "contracts/keep_timeout.h"
#include "platform/text_encoding.h"

#include "block_read_forms_support.h"
#include "tests/iosession/scripted_session_support.h"

namespace iosession_test {
namespace {

class SessionReads : public SessionFixture {
 protected:
  // The rest of the current message, read as text.
  std::string Rest() {
    std::wstring rest;
    EXPECT_EQ(session_.ReadStringNoPoll(&rest, kKeepTimeout), S_OK);
    return WideToNarrow(rest);
  }
  void Drop() {
    session_.io = CScriptedLowLevelIo();
    SetUp();
    reporter_.Clear();
    poller_.polls = 0;
  }
};

TEST_F(SessionReads, NumbersAreRangeCheckedForTheirType) {
  struct Case {
    const char* reply;
    HRESULT (*read)(CIoSession&, double*);
    HRESULT result;
    double stored;
  };
  const HRESULT io_error = CRecordingErrorReporter::ResultOf(42);
  const std::vector<Case> cases = {
      {"12.7\n", [](CIoSession& s, double* o) { LONG v = 0; HRESULT hr = s.ReadNumber(&v, true, kKeepTimeout); *o = v; return hr; }, S_OK, 12},
      {"3e9\n", [](CIoSession& s, double* o) { LONG v = 0; HRESULT hr = s.ReadNumber(&v, true, kKeepTimeout); *o = v; return hr; }, io_error, 0},
      {"255\n", [](CIoSession& s, double* o) { BYTE v = 0; HRESULT hr = s.ReadNumber(&v, true, kKeepTimeout); *o = v; return hr; }, S_OK, 255},
      {"-1\n", [](CIoSession& s, double* o) { BYTE v = 0; HRESULT hr = s.ReadNumber(&v, true, kKeepTimeout); *o = v; return hr; }, io_error, 0},
      {"1e-40\n", [](CIoSession& s, double* o) { float v = 0; HRESULT hr = s.ReadNumber(&v, true, kKeepTimeout); *o = v; return hr; }, io_error, 0},
      {"-32768\n", [](CIoSession& s, double* o) { SHORT v = 0; HRESULT hr = s.ReadNumber(&v, true, kKeepTimeout); *o = v; return hr; }, S_OK, -32768},
      {"volts\n", [](CIoSession& s, double* o) { double v = 0; HRESULT hr = s.ReadNumber(&v, true, kKeepTimeout); *o = v; return hr; }, E_UNEXPECTED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Drop();
    Reply(c.reply);
    double stored = 0;
    EXPECT_EQ(c.read(session_, &stored), c.result);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(poller_.polls, c.result == S_OK ? 1 : 0);
  }
}

TEST_F(SessionReads, ANumberWithoutFlushLeavesTheRestAndDoesNotPoll) {
  Reply("1.5,2.5\n");
  double value = 0;
  EXPECT_EQ(session_.ReadNumber(&value, false, kKeepTimeout), S_OK);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(poller_.polls, 0);
  EXPECT_EQ(Rest(), ",2.5");
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(SessionReads, NumberListsStopAtTheirCountOrTheirSeparatorsAndDiscardTheRest) {
  struct Case {
    const char* reply;
    const wchar_t* separators;
    LONG count;
    std::vector<LONG> want;
  };
  const std::vector<Case> cases = {
      {"1,2,3\n", L",", 10, {1, 2, 3}},
      {"1,2,3\n", L",", 2, {1, 2}},
      {"1 2\n", L" ", 10, {1, 2}},
      {"1  ,  2\n", L" ,", 10, {1, 2}},
      {"1;2\n", L",", 10, {1}},
      {"1,2\n", L"", 10, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Drop();
    Reply(c.reply, 2);  // raw reads of two bytes: the list crosses them
    std::vector<LONG> values(10, -1);
    LONG count = -1;
    EXPECT_EQ(session_.ReadList(values.data(), c.count, &count, c.separators, kKeepTimeout), S_OK);
    values.resize(static_cast<size_t>(count));
    EXPECT_EQ(values, c.want);
    EXPECT_EQ(poller_.polls, 1);
    EXPECT_TRUE(SentinelUntouched());
  }
  // Count 0 discards the message being read; with none being read it reads nothing.
  Drop();
  Reply("1,2\n");
  LONG count = -1;
  EXPECT_EQ(session_.ReadList(static_cast<LONG*>(nullptr), 0, &count, L",", kKeepTimeout), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(session_.io.reads.empty());
}

// Numbers that lie whole in the buffered bytes are read in place; the rest
// byte by byte. Both must give the same list, status, reports and unread rest,
// so each reply is read whole and in pieces that cut every number.
TEST_F(SessionReads, NumberListsReadTheSameWhateverTheRawReadsHold) {
  struct Outcome {
    HRESULT hr = S_OK;
    LONG count = -1;
    std::vector<double> values;
    std::vector<LONG> reports;
    std::string rest;
    bool operator==(const Outcome&) const = default;
  };
  const auto read = [&](auto zero, const std::string& reply, const wchar_t* separators, size_t chunk) {
    using T = decltype(zero);
    Drop();
    Reply(reply, chunk);
    std::vector<T> values(6, T{7});
    Outcome out;
    out.hr = session_.ReadListNoPoll(values.data(), 6, &out.count, separators, kKeepTimeout);
    out.values.assign(values.begin(), values.end());
    out.reports = ReportIds();
    if (FAILED(out.hr)) out.rest = Rest();
    return out;
  };
  struct Case {
    std::string reply;
    const wchar_t* separators;
  };
  const std::vector<Case> cases = {
      {"1,2,3\n", L","},
      {"1.5e3,-2.25,+7,.5,1E-2\n", L","},
      {"1e,2\n", L","},
      {"1e5e,2\n", L","},
      {"1, 2 ,3\n", L", "},
      {"1 2\t3\n", L" "},
      {"1;2\n", L","},
      {"1,2,70000,4\n", L","},
      {"1,2,300,4\n", L","},
      {"1,,2\n", L","},
      {"1,2,\n", L","},
      {"0x10,1\n", L","},
      {"nan,1\n", L","},
      {"1,2,3,4,5,6,7,8\n", L","},
      {std::string(120, '1') + ",2\n", L","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    for (const size_t chunk : {size_t{3}, size_t{1} << 20}) {
      SCOPED_TRACE(chunk);
      EXPECT_EQ(read(double{}, c.reply, c.separators, chunk), read(double{}, c.reply, c.separators, 1));
      EXPECT_EQ(read(SHORT{}, c.reply, c.separators, chunk), read(SHORT{}, c.reply, c.separators, 1));
      EXPECT_EQ(read(BYTE{}, c.reply, c.separators, chunk), read(BYTE{}, c.reply, c.separators, 1));
    }
  }
  // The fast reads keep their values: a plain list comes whole.
  const Outcome plain = read(double{}, "1.5e3,-2.25,+7,.5,1E-2\n", L",", size_t{1} << 20);
  EXPECT_EQ(plain.hr, S_OK);
  EXPECT_EQ(plain.values, (std::vector<double>{1500, -2.25, 7, 0.5, 0.01, 7}));
  // A value out of its type's range stops the list where the byte-wise read stops it.
  const Outcome out_of_range = read(SHORT{}, "1,2,70000,4\n", L",", size_t{1} << 20);
  EXPECT_TRUE(FAILED(out_of_range.hr));
  EXPECT_EQ(out_of_range.values, (std::vector<double>{1, 2, 7, 7, 7, 7}));
  EXPECT_EQ(out_of_range.rest, ",4");
}

// A number list whose message ends right after a separator ends there, with
// the elements read and their count: typed and SAFEARRAY forms alike, whether
// the numbers lie in the buffered bytes or come a raw read at a time. A blank
// after the separator and then no number is a missing number.
TEST_F(SessionReads, ANumberListEndingInASeparatorEndsWithTheElementsRead) {
  struct Form {
    const char* name;
    std::function<HRESULT(CIoSession&, std::vector<double>*)> read;
  };
  const auto typed = [](auto zero) {
    return [](CIoSession& s, std::vector<double>* out) {
      std::vector<decltype(zero)> values(600);
      LONG count = -1;
      const HRESULT hr = s.ReadList(values.data(), 600, &count, L",", kKeepTimeout);
      if (SUCCEEDED(hr)) out->assign(values.begin(), values.begin() + count);
      return hr;
    };
  };
  const auto array = [](auto zero, LONG code) {
    return [code](CIoSession& s, std::vector<double>* out) {
      SAFEARRAY* list = nullptr;
      const HRESULT hr = s.ReadList(&list, code, L",", kKeepTimeout);
      if (list) {
        const auto* values = static_cast<const decltype(zero)*>(list->pvData);
        out->assign(values, values + list->rgsabound[0].cElements);
        SafeArrayDestroy(list);
      }
      return hr;
    };
  };
  const Form forms[] = {
      {"long", typed(LONG{})},
      {"double", typed(double{})},
      {"SAFEARRAY of shorts", array(SHORT{}, 1)},
      {"SAFEARRAY of doubles", array(double{}, 5)},
  };
  struct Row {
    int line;
    int elements;
    const char* tail;
    const char* terminator;
    size_t chunk;
    HRESULT hr;
  };
  constexpr size_t kWhole = size_t{1} << 20;
  const Row rows[] = {
      {__LINE__, 2, ",", "\n", kWhole, S_OK},
      {__LINE__, 2, ",", "\n", 1, S_OK},
      {__LINE__, 2, ",", "\n", 4, S_OK},  // the separator ends a raw read, the terminator comes alone
      {__LINE__, 2, ",", "\r\n", 5, S_OK},
      {__LINE__, 512, ",", "\n", 1000, S_OK},  // a portion of the SAFEARRAY of doubles fills exactly
      {__LINE__, 2, ", ", "\n", kWhole, E_UNEXPECTED},
      {__LINE__, 2, ", ", "\n", 1, E_UNEXPECTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::string reply;
    std::vector<double> want;
    for (int i = 1; i <= row.elements; ++i) {
      if (i > 1) reply += ',';
      reply += std::to_string(i);
      want.push_back(i);
    }
    reply += std::string(row.tail) + row.terminator;
    for (const Form& form : forms) {
      SCOPED_TRACE(form.name);
      Drop();
      session_.SetReadTerminator(NarrowToWide(row.terminator));
      session_.io.AddMessage(reply, row.chunk);
      session_.io.AddMessage(std::string("NEXT") + row.terminator);
      std::vector<double> got;
      EXPECT_EQ(form.read(session_, &got), row.hr);
      if (SUCCEEDED(row.hr)) {
        EXPECT_EQ(got, want);
      }
      EXPECT_EQ(Rest(), "NEXT");
    }
  }
}

// A definite block whose data end in the termination character, with the
// read terminator, or with a byte that begins it, over a transport whose
// messages end only at the termination character: the raw read that brings
// the block ends at its last data byte or at the block's own line end. Every
// block read takes the data as data and the line end as the end, and the reply
// after the block is the next read's, whether the block came in the header's
// raw read or in pieces, and whichever line end the instrument puts after it.
TEST_F(SessionReads, BlocksWhoseDataEndLikeAMessageLeaveTheNextReplyInStep) {
  for (const char* terminator : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(terminator)));
    for (const char* block_end : {"\n", "\r\n"}) {
      SCOPED_TRACE("block end " + testing::PrintToString(std::string(block_end)));
      for (const std::string& data : BlockDataEndingLikeAMessage()) {
        SCOPED_TRACE(testing::PrintToString(data));
        for (const size_t chunk : {size_t{1} << 20, size_t{5}, size_t{1}}) {
          SCOPED_TRACE(chunk);
          for (const BlockReadForm& form : BlockReadForms()) {
            SCOPED_TRACE(form.name);
            Drop();
            session_.SetReadTerminator(NarrowToWide(terminator));
            session_.SetSwapBytes(false);
            session_.io.AddStream("#1" + std::to_string(data.size()) + data + block_end, chunk);
            session_.io.AddStream(std::string("NEXT") + terminator, chunk);
            std::string got;
            EXPECT_EQ(form.read(session_, data.size(), &got), S_OK);
            EXPECT_EQ(got, data.substr(0, form.Delivered(data.size())));
            EXPECT_EQ(Rest(), "NEXT");
          }
        }
      }
    }
  }
}

TEST_F(SessionReads, StringListsKeepEveryElementAndDropEmptyOnes) {
  struct Case {
    const char* reply;
    const wchar_t* separators;
    std::vector<std::wstring> want;
  };
  const std::vector<Case> cases = {
      {"a,b,c\n", L",", {L"a", L"b", L"c"}},
      {"a,,b\n", L",", {L"a", L"b"}},
      {"alpha beta  gamma\n", L" ", {L"alpha", L"beta", L"gamma"}},
      {"a ,b\n", L" ,", {L"a", L"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Drop();
    Reply(c.reply, 3);
    std::vector<BSTR> values(5, nullptr);
    LONG count = -1;
    EXPECT_EQ(session_.ReadList(values.data(), 5, &count, c.separators, kKeepTimeout), S_OK);
    std::vector<std::wstring> got;
    for (LONG i = 0; i < count; ++i) got.emplace_back(BstrView(values[static_cast<size_t>(i)]));
    EXPECT_EQ(got, c.want);
    for (BSTR b : values) SysFreeString(b);
    EXPECT_TRUE(SentinelUntouched());
  }
}

// A list longer than one portion of the SAFEARRAY read (512 doubles) keeps
// every element, with one discard at its end.
TEST_F(SessionReads, ASafeArrayListLongerThanOnePortionKeepsEveryElement) {
  std::string reply;
  for (int i = 0; i < 1500; ++i) reply += std::to_string(i) + (i + 1 < 1500 ? "," : "\n");
  Reply(reply, 1000);
  SAFEARRAY* array = nullptr;
  ASSERT_EQ(session_.ReadList(&array, 5, L",", kKeepTimeout), S_OK);
  LONG upper = -1;
  SafeArrayGetUBound(array, 1, &upper);
  ASSERT_EQ(upper, 1499);
  const double* values = static_cast<const double*>(array->pvData);
  for (int i = 0; i < 1500; ++i) ASSERT_EQ(values[i], i);
  SafeArrayDestroy(array);
  array = nullptr;
  EXPECT_TRUE(SentinelUntouched());

  Drop();
  Reply("x,y,z\n");
  ASSERT_EQ(session_.ReadList(&array, 6, L",", kKeepTimeout), S_OK);
  EXPECT_EQ(static_cast<BSTR*>(array->pvData)[2], std::wstring(L"z"));
  SafeArrayDestroy(array);
}

TEST_F(SessionReads, AnElementTypeOutsideTheCodesIsRefused) {
  SAFEARRAY* array = nullptr;
  EXPECT_EQ(session_.ReadList(&array, 3, L",", kKeepTimeout), CRecordingErrorReporter::ResultOf(8));
  EXPECT_EQ(reporter_.Reports().back().args, (std::vector<std::wstring>{L"eType", L"3", L"%d", L""}));
  EXPECT_EQ(session_.ReadBlock(&array, 6, false, true, kKeepTimeout), CRecordingErrorReporter::ResultOf(8));
  EXPECT_EQ(session_.ReadList(nullptr, 5, L",", kKeepTimeout), CRecordingErrorReporter::ResultOf(22));
}

TEST_F(SessionReads, BlocksComeWholeAndFlushToEndDropsTheRestOfTheMessage) {
  Reply("#15HELLO\n", 4);
  BYTE bytes[8] = {};
  LONG count = -1;
  EXPECT_EQ(session_.ReadBlock(bytes, 8, &count, false, true, kKeepTimeout), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), "HELLO");
  EXPECT_EQ(count, 5);
  EXPECT_EQ(poller_.polls, 1);
  EXPECT_TRUE(SentinelUntouched());

  // A short read of a longer block: the unread block bytes and then the
  // rest of the message go, never into the next message.
  Drop();
  Reply("#15HELLO;trailing text\n", 3);
  EXPECT_EQ(session_.ReadBlock(bytes, 2, &count, false, true, kKeepTimeout), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(SessionReads, BlockHeadersAreFoundOrRefused) {
  struct Case {
    const char* reply;
    bool seek;
    HRESULT result;
  };
  const HRESULT unexpected = CRecordingErrorReporter::ResultOf(23);
  const std::vector<Case> cases = {
      {"xyz#15HELLO\n", true, S_OK},
      {"xyz#15HELLO\n", false, unexpected},
      {"#0HELLO\n", false, unexpected},
      {"#5HE\n", false, unexpected},
      {"no block\n", true, unexpected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Drop();
    Reply(c.reply);
    BYTE bytes[8] = {};
    LONG count = 0;
    EXPECT_EQ(session_.ReadBlockNoPoll(bytes, 8, &count, c.seek, true, kKeepTimeout), c.result);
    EXPECT_EQ(reporter_.Reports().empty(), c.result == S_OK);
  }
}

// The swap flag decides the byte order, never the status.
TEST_F(SessionReads, SwappedShortsComeMostSignificantByteFirst) {
  for (bool swap : {true, false}) {
    SCOPED_TRACE(swap);
    Drop();
    session_.SetSwapBytes(swap);
    Reply(std::string("#16\x01\x02\x03\x04\x05\x06\n", 10));
    SHORT values[3] = {};
    LONG count = 0;
    EXPECT_EQ(session_.ReadBlockNoPoll(values, 2, &count, false, false, kKeepTimeout), S_MORE_DATA);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[0], swap ? 0x0102 : 0x0201);
    EXPECT_EQ(values[1], swap ? 0x0304 : 0x0403);
  }
  Drop();
  Reply(std::string("#16\x01\x02\x03\x04\x05\x06\n", 10));
  SAFEARRAY* array = nullptr;
  EXPECT_EQ(session_.ReadBlock(&array, 1, false, true, kKeepTimeout), S_OK);
  LONG upper = -1;
  SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(upper, 2);
  EXPECT_EQ(static_cast<SHORT*>(array->pvData)[2], 0x0506);
  SafeArrayDestroy(array);
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(SessionReads, ABlockWhoseDataHoldTheTerminatorReadsOnPastIt) {
  session_.io.AddChunk("#14A\n", S_TERM_CHAR);
  session_.io.AddChunk("B\nC\n", S_OK);
  BYTE bytes[4] = {};
  LONG count = 0;
  EXPECT_EQ(session_.ReadBlockNoPoll(bytes, 4, &count, false, true, kKeepTimeout), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "A\nB\n");
}

TEST_F(SessionReads, ALongMessageComesAsOneText) {
  const std::string text(10000, 'q');
  Reply(text + "\n", 4096);
  std::wstring reply;
  EXPECT_EQ(session_.ReadString(&reply, kKeepTimeout), S_OK);
  EXPECT_EQ(reply.size(), 10000u);
  EXPECT_EQ(poller_.polls, 1);
}

// A reply that never ends, and a header seek that never finds "#", stop at
// the limit with message 42 instead of reading and growing without end.
TEST_F(SessionReads, EndlessRepliesStopAtTheLimit) {
  session_.SetMaxReplyBytes(1000);
  const std::string endless(20000, '1');
  const std::vector<std::function<HRESULT()>> reads = {
      [&] { std::wstring text; return session_.ReadStringNoPoll(&text, kKeepTimeout); },
      [&] { BYTE b[4]; LONG n = 0; return session_.ReadBlockNoPoll(b, 4, &n, true, false, kKeepTimeout); },
      [&] { SAFEARRAY* a = nullptr; return session_.ReadListNoPoll(&a, 6, L",", kKeepTimeout); },
  };
  for (const auto& read : reads) {
    Drop();
    session_.SetMaxReplyBytes(1000);
    session_.io.AddMessage(endless, 100, S_MORE_DATA);
    EXPECT_EQ(read(), CRecordingErrorReporter::ResultOf(42));
    EXPECT_GT(session_.io.PendingBytes(), 10000u);
  }
}

TEST_F(SessionReads, ARawReadThatLeftBytesUnreadDoesNotPoll) {
  Reply("ABCDEF\n");
  BYTE byte = 0;
  EXPECT_EQ(session_.ReadBytes(&byte, kKeepTimeout), S_MORE_DATA);
  EXPECT_EQ(poller_.polls, 0);
  BYTE raw[3] = {};
  LONG count = 0;
  EXPECT_EQ(session_.LowLevelRead(raw, 3, &count, kKeepTimeout), S_MORE_DATA);
  EXPECT_EQ(poller_.polls, 0);
}

TEST_F(SessionReads, CheckRangeHoldsEachTypesLimits) {
  EXPECT_EQ(session_.CheckRange<BYTE>(255.0), S_OK);
  EXPECT_TRUE(FAILED(session_.CheckRange<BYTE>(255.5)));
  EXPECT_TRUE(FAILED(session_.CheckRange<BYTE>(-0.5)));
  EXPECT_EQ(session_.CheckRange<float>(0.0), S_OK);
  EXPECT_EQ(session_.CheckRange<float>(1e-310), S_OK);
  EXPECT_TRUE(FAILED(session_.CheckRange<float>(1e-40)));
  EXPECT_TRUE(FAILED(session_.CheckRange<float>(3.5e38)));
  EXPECT_EQ(session_.CheckRange<double>(1e308), S_OK);
  EXPECT_EQ(reporter_.LastDetail(), L"Overflow or underflow reading value of '3.500000e+38' into a single-precision float.");
}

}  // namespace
}  // namespace iosession_test
