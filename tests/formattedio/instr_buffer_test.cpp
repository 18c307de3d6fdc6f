#include "formattedio/buffer/instr_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "contracts/keep_timeout.h"
#include "recording_error_reporter.h"
#include "scripted_low_level_io_support.h"

namespace {


using formattedio_test::CScriptedLowLevelIo;
using Chunk = CScriptedLowLevelIo::Chunk;

class InstrBufferTest : public ::testing::Test {
 protected:
  void Script(const std::vector<Chunk>& chunks) {
    for (const Chunk& c : chunks) io_.AddChunk(c.bytes, c.status);
  }
  // Reads the current message byte by byte as a scanner does: on while the
  // last status was S_MORE_DATA.
  std::string DrainByGetChar(HRESULT* last) {
    std::string got;
    HRESULT hr = S_MORE_DATA;
    while (hr == S_MORE_DATA) {
      char c = 0;
      hr = buffer_.GetChar(&c);
      if (hr == S_MORE_DATA || hr == S_OK) got.push_back(c);
    }
    *last = hr;
    return got;
  }

  CScriptedLowLevelIo io_;
  CRecordingErrorReporter reporter_;
  CInstrBuffer buffer_{&io_, &reporter_, "\r\n", "\n"};
};

// Messages as the instrument may cut them into raw reads, with the read
// terminator "\r\n" hidden wherever it ends the message.
TEST_F(InstrBufferTest, DeliversOneMessageWithoutItsTerminator) {
  struct Row {
    int line;
    std::vector<Chunk> chunks;
    std::string want;
    HRESULT last;  // status of the read that took the last byte
  };
  const Row rows[] = {
      {__LINE__, {{"abc\r\n", S_OK}}, "abc", S_OK},
      {__LINE__, {{"abc", S_OK}}, "abc", S_OK},
      {__LINE__, {{"abc\r", S_MORE_DATA}, {"\n", S_OK}}, "abc", S_FALSE},  // split terminator
      {__LINE__, {{"abc\r\n", S_MORE_DATA}, {"", S_OK}}, "abc", S_FALSE},  // terminator before END
      {__LINE__, {{"ab\r", S_MORE_DATA}, {"x\r\n", S_OK}}, "ab\rx", S_OK},  // "\r" was data
      {__LINE__, {{"ab\r\n", S_MORE_DATA}, {"cd\r\n", S_OK}}, "ab\r\ncd", S_OK},
      {__LINE__, {{"a", S_MORE_DATA}, {"b", S_MORE_DATA}, {"c\r\n", S_OK}}, "abc", S_OK},
      {__LINE__, {{"\r\n", S_OK}}, "", S_FALSE},  // an empty reply
      {__LINE__, {{"ab\n", S_OK}}, "ab\n", S_OK},
      {__LINE__, {{"abc\r\n", S_TERM_CHAR}}, "abc", S_OK},  // the termination character ended it
      {__LINE__, {{"abc\r", S_MORE_DATA}, {"\n", S_TERM_CHAR}}, "abc", S_FALSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    for (const Chunk& c : row.chunks) io.AddChunk(c.bytes, c.status);
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    std::string got;
    HRESULT hr = S_MORE_DATA;
    while (hr == S_MORE_DATA) {
      char c = 0;
      hr = buffer.GetChar(&c);
      if (hr != S_FALSE && SUCCEEDED(hr)) got.push_back(c);
    }
    EXPECT_EQ(got, row.want);
    EXPECT_EQ(hr, row.last);
    EXPECT_TRUE(io.ScriptDone());
    EXPECT_EQ(io.reads_past_script, 0);
  }
}

TEST_F(InstrBufferTest, ByteReadStopsAtTheEndOfTheMessage) {
  Script({{"abc\r\n", S_OK}, {"next\r\n", S_OK}});
  char got[10] = {};
  LONG count = -1;
  EXPECT_EQ(buffer_.Read(got, 10, &count, false), S_OK);
  EXPECT_EQ(std::string(got, static_cast<size_t>(count)), "abc");
  EXPECT_EQ(io_.reads.size(), 1u);
  // The next read begins the next message.
  EXPECT_EQ(buffer_.Read(got, 10, &count, false), S_OK);
  EXPECT_EQ(std::string(got, static_cast<size_t>(count)), "next");
}

TEST_F(InstrBufferTest, MessageLongerThanTheBufferArrivesInFullReads) {
  const std::string message(5000, 'x');
  io_.AddMessage(message + "\r\n");
  std::string got(6000, '\0');
  LONG count = 0;
  EXPECT_EQ(buffer_.Read(got.data(), 6000, &count, false), S_OK);
  EXPECT_EQ(count, 5000);
  ASSERT_EQ(io_.reads.size(), 2u);
  EXPECT_EQ(io_.reads[0].count, 4096);
  EXPECT_EQ(io_.reads[0].timeout, kKeepTimeout);
}

TEST_F(InstrBufferTest, ReadThatStopsAtItsCountReportsMoreData) {
  io_.AddMessage("abcdef\r\n");
  char got[4] = {};
  LONG count = 0;
  EXPECT_EQ(buffer_.Read(got, 4, &count, false), S_MORE_DATA);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(buffer_.Read(got, 4, &count, false), S_OK);
  EXPECT_EQ(std::string(got, 2), "ef");
}

TEST_F(InstrBufferTest, FlushToEndDiscardsTheRestOfTheMessageInStringReads) {
  Script({{std::string(4096, 'a'), S_MORE_DATA}, {std::string(1500, 'b'), S_OK}, {"next\r\n", S_OK}});
  char got[2] = {};
  EXPECT_EQ(buffer_.Read(got, 2, nullptr, true), S_OK);
  ASSERT_EQ(io_.reads.size(), 3u);
  EXPECT_EQ(io_.reads[1].count, 1000);
  EXPECT_EQ(io_.reads[2].count, 1000);
  LONG count = 0;
  char next[8] = {};
  EXPECT_EQ(buffer_.Read(next, 8, &count, false), S_OK);
  EXPECT_EQ(std::string(next, static_cast<size_t>(count)), "next");
}

TEST_F(InstrBufferTest, UngetAfterTheLastByteGivesBackTheLastDataByte) {
  io_.AddMessage("abc\r\n");
  HRESULT last = S_OK;
  EXPECT_EQ(DrainByGetChar(&last), "abc");
  EXPECT_EQ(last, S_OK);
  EXPECT_EQ(buffer_.UngetChar(), S_OK);
  char c = 0;
  EXPECT_EQ(buffer_.GetChar(&c), S_OK);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(io_.reads.size(), 1u);
}

TEST_F(InstrBufferTest, UngetWithNothingReadReportsMessage20) {
  const std::wstring detail = L"Can't push character back into read buffer.  Buffer has not been read from.";
  EXPECT_EQ(buffer_.UngetChar(), CRecordingErrorReporter::ResultOf(20));
  EXPECT_EQ(reporter_.LastDetail(), detail);
  io_.AddMessage("ab\r\n");
  char c = 0;
  ASSERT_EQ(buffer_.GetChar(&c), S_MORE_DATA);
  EXPECT_EQ(buffer_.FlushRead(), S_OK);
  EXPECT_EQ(buffer_.UngetChar(), CRecordingErrorReporter::ResultOf(20));
}

TEST_F(InstrBufferTest, RawReadFailureIsReturnedUnchanged) {
  const HRESULT timeout = MakeHResult(0x80040015u);
  io_.AddFailure(timeout);
  char c = 0;
  EXPECT_EQ(buffer_.GetChar(&c), timeout);
  EXPECT_TRUE(reporter_.Reports().empty());
}

// Before a query of its own the driver drops what has arrived: the buffered
// bytes and the rest of an unfinished message always, and what the transport
// holds, without waiting, when a read of the session failed or met the reply
// limit, or when input nobody asked for is waiting. In step the transport is
// only asked whether input is waiting; one that cannot tell gets one read of
// one byte that answers at once. Each scripted chunk stands for bytes that
// have arrived; a timeout, for nothing more having arrived; the next query's
// reply is the sentinel.
TEST_F(InstrBufferTest, DropArrivedInputEmptiesTheTransportOnlyWhenOutOfStep) {
  const HRESULT timeout = MakeHResult(0x80040015u);
  struct Row {
    const char* name;
    std::vector<Chunk> before;   // what the first read meets
    std::vector<Chunk> arrived;  // what has arrived after it
    bool in_step;                // once the rest of the message is dropped
    bool drains;                 // the transport is emptied
  };
  const Row rows[] = {
      {"a whole reply read", {{"1.5\r\n", S_OK}}, {}, true, false},
      {"a reply left unread in the buffer", {{"1.5,2.5\r\n", S_OK}}, {}, true, false},
      {"a message left unfinished", {{"1.5", S_MORE_DATA}}, {{std::string(9000, ' '), S_MORE_DATA}, {"\r\n", S_OK}},
       true, false},
      {"a line sent unasked after a whole reply", {{"1.5\r\n", S_OK}}, {{"99\r\n", S_OK}}, true, true},
      {"a read that timed out", {{"", timeout}}, {{"7.25\r\n", S_OK}}, false, true},
      {"a reply whose end came late", {{"7.", S_MORE_DATA}, {"", timeout}}, {{"25\r\n", S_OK}}, false, true},
      {"an unfinished message whose rest did not come", {{"1.5", S_MORE_DATA}}, {{"", timeout}, {"7\r\n", S_OK}},
       false, true},
  };
  for (const bool tells : {true, false}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + (tells ? ", the transport tells" : ", the transport cannot tell"));
      CScriptedLowLevelIo io;
      io.tells_waiting = tells;
      CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
      for (const Chunk& c : r.before) io.AddChunk(c.bytes, c.status);
      char first[3] = {};
      (void)buffer.Read(first, 3, nullptr, false);
      for (const Chunk& c : r.arrived) io.AddChunk(c.bytes, c.status);
      if (!r.drains && !tells) io.AddFailure(timeout);
      const size_t reads_before = io.reads.size();
      EXPECT_EQ(buffer.DropArrivedInput(1 << 20), S_OK);
      // In step, a transport that cannot tell is probed first.
      bool probe_due = r.in_step && !tells;
      int draining_reads = 0;
      for (size_t i = reads_before; i < io.reads.size(); ++i) {
        if (io.reads[i].timeout != 0) continue;
        if (probe_due) {
          EXPECT_EQ(io.reads[i].count, 1) << "the probe asks for one byte";
          probe_due = false;
          continue;
        }
        ++draining_reads;
        EXPECT_FALSE(io.reads[i].term_char);
      }
      EXPECT_FALSE(probe_due) << "no probe";
      EXPECT_EQ(draining_reads > 0, r.drains);
      EXPECT_TRUE(io.term_char_enabled);
      EXPECT_TRUE(io.ScriptDone());
      io.AddChunk("sentinel\r\n", S_OK);
      char next[16] = {};
      LONG count = 0;
      EXPECT_EQ(buffer.Read(next, 16, &count, false), S_OK);
      EXPECT_EQ(std::string(next, static_cast<size_t>(count)), "sentinel");
    }
  }
}

// The normal query's drop settles without a raw read only when the session is
// in step, nothing of the last message is left and the transport tells that
// nothing is waiting.
TEST_F(InstrBufferTest, QuietInStepNeedsNoReadAndHoldsOnlyWhenNothingIsLeft) {
  const HRESULT timeout = MakeHResult(0x80040015u);
  struct Row {
    const char* name;
    bool tells;
    std::vector<Chunk> before;   // what the first read meets
    std::vector<Chunk> arrived;  // what has arrived after it
    bool quiet;
  };
  const Row rows[] = {
      {"a whole reply read, nothing since", true, {{"1.5\r\n", S_OK}}, {}, true},
      {"a transport that cannot tell", false, {{"1.5\r\n", S_OK}}, {}, false},
      {"a line sent unasked", true, {{"1.5\r\n", S_OK}}, {{"99\r\n", S_OK}}, false},
      {"bytes of the reply left in the buffer", true, {{"1.5,2.5\r\n", S_OK}}, {}, false},
      {"a message left unfinished", true, {{"1.5", S_MORE_DATA}}, {}, false},
      {"out of step", true, {{"", timeout}}, {}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CScriptedLowLevelIo io;
    io.tells_waiting = r.tells;
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    for (const Chunk& c : r.before) io.AddChunk(c.bytes, c.status);
    char first[3] = {};
    (void)buffer.Read(first, 3, nullptr, false);
    for (const Chunk& c : r.arrived) io.AddChunk(c.bytes, c.status);
    const size_t reads_before = io.reads.size();
    EXPECT_EQ(buffer.QuietInStep(), r.quiet);
    EXPECT_EQ(io.reads.size(), reads_before) << "it never reads";
  }
}

// A transport that goes on delivering stops the drop at its bound with
// message 42, and the session stays out of step: the next drop goes on.
TEST_F(InstrBufferTest, DropArrivedInputStopsAtItsBound) {
  io_.AddFailure(MakeHResult(0x80040015u));
  char c = 0;
  (void)buffer_.GetChar(&c);
  for (int i = 0; i < 4; ++i) io_.AddChunk(std::string(4096, ' '), S_MORE_DATA);
  EXPECT_EQ(buffer_.DropArrivedInput(8192), CRecordingErrorReporter::ResultOf(42));
  EXPECT_EQ(io_.PendingBytes(), 2u * 4096);
  EXPECT_EQ(buffer_.DropArrivedInput(1 << 20), S_OK);
  EXPECT_TRUE(io_.ScriptDone());
}

// A draining read that found too little is tried again with a smaller
// count, but once reads are answered the count grows back to the whole
// buffer: an instrument that keeps sending is never drained a byte a read.
TEST_F(InstrBufferTest, DropArrivedInputDrainsInWholeBuffersAfterAShortRead) {
  const HRESULT timeout = MakeHResult(0x80040015u);
  io_.AddFailure(timeout);
  char c = 0;
  (void)buffer_.GetChar(&c);
  LONG capacity = 0;
  ASSERT_EQ(buffer_.GetReadBufferSize(&capacity), S_OK);
  for (int i = 0; i < 7; ++i) io_.AddFailure(timeout);  // down to a few bytes a read
  for (int i = 0; i < 64; ++i) io_.AddChunk(std::string(static_cast<size_t>(capacity), ' '), S_MORE_DATA);
  const size_t reads_before = io_.reads.size();
  EXPECT_EQ(buffer_.DropArrivedInput(1 << 30), S_OK);
  EXPECT_TRUE(io_.ScriptDone());
  // 7 failures, the chunks, and the probes that find the transport empty: a
  // count that stayed at capacity / 128 would take thousands of reads.
  EXPECT_LT(io_.reads.size() - reads_before, 200u);
  const auto whole = std::find_if(io_.reads.begin() + static_cast<std::ptrdiff_t>(reads_before) + 8, io_.reads.end(),
                                  [&](const auto& read) { return read.count == capacity; });
  EXPECT_NE(whole, io_.reads.end()) << "no read asked for the whole buffer again";
}

// A reply that the reply limit cut short leaves the session out of step.
TEST_F(InstrBufferTest, AReplyCutAtTheLimitIsDroppedWhole) {
  buffer_.SetReplyLimit(100);
  io_.AddChunk("1.5" + std::string(4093, ' '), S_MORE_DATA);
  io_.AddChunk(std::string(4096, ' '), S_MORE_DATA);
  io_.AddChunk("9.75\r\n", S_OK);
  char c = 0;
  EXPECT_EQ(buffer_.GetChar(&c), S_MORE_DATA);
  EXPECT_EQ(buffer_.FlushRead(), CRecordingErrorReporter::ResultOf(42));
  EXPECT_EQ(buffer_.DropArrivedInput(1 << 20), S_OK);
  EXPECT_TRUE(io_.ScriptDone());
}

TEST_F(InstrBufferTest, RefusesNullBuffersAndNegativeCounts) {
  EXPECT_EQ(buffer_.Read(static_cast<BYTE*>(nullptr), 1, nullptr, false), CRecordingErrorReporter::ResultOf(22));
  EXPECT_EQ(buffer_.Read(static_cast<BSTR*>(nullptr), 1, false), CRecordingErrorReporter::ResultOf(22));
  EXPECT_EQ(buffer_.Read(static_cast<SAFEARRAY**>(nullptr), 1, false), CRecordingErrorReporter::ResultOf(22));
  ASSERT_EQ(reporter_.Reports().size(), 3u);
  EXPECT_EQ(reporter_.Reports()[0].args[0], L"pBuf");
  EXPECT_EQ(reporter_.Reports()[1].args[0], L"pbstrBuf");
  EXPECT_EQ(reporter_.Reports()[2].args[0], L"ppsaBuf");
  BYTE b[1];
  EXPECT_EQ(buffer_.Read(b, -1, nullptr, false), E_INVALIDARG);
  EXPECT_EQ(buffer_.ReadDirect(b, -1, nullptr, false), E_INVALIDARG);
  EXPECT_EQ(buffer_.Write(b, -1, nullptr, false), E_INVALIDARG);
  EXPECT_TRUE(io_.reads.empty());
}

TEST_F(InstrBufferTest, SafeArrayReadShrinksToTheBytesThatCame) {
  io_.AddMessage("abcd\r\n");
  CSafeArray array;
  EXPECT_EQ(buffer_.Read(array.ReleaseAndGetAddressOf(), 10, false), S_OK);
  ASSERT_NE(array.Get(), nullptr);
  EXPECT_EQ(array.Get()->rgsabound[0].cElements, 4u);
  EXPECT_EQ(std::string(static_cast<const char*>(array.Get()->pvData), 4), "abcd");
}

// The BSTR holds the reply's bytes as they came, its byte length the count
// read; nothing is widened.
TEST_F(InstrBufferTest, BstrReadGivesTheRawBytesAndPassesMoreDataOn) {
  const std::string bytes("ab\xE9\0\xFF", 5);
  io_.AddMessage(bytes + "def\r\n");
  CBstr text;
  EXPECT_EQ(buffer_.Read(&text, 5, false), S_MORE_DATA);
  ASSERT_EQ(SysStringByteLen(text.Get()), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Get()), 5), bytes);
  EXPECT_EQ(buffer_.Read(&text, 10, false), S_OK);
  ASSERT_EQ(SysStringByteLen(text.Get()), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Get()), 3), "def");
}

TEST_F(InstrBufferTest, ReadDirectDeliversBufferedBytesThenReadsTheRestWithoutTermChar) {
  Script({{"#18ab\r\n", S_MORE_DATA}, {"cdef\n", S_OK}});
  char header[3];
  ASSERT_EQ(buffer_.Read(header, 3, nullptr, false), S_MORE_DATA);
  BYTE data[8] = {};
  LONG count = 0;
  EXPECT_EQ(buffer_.ReadDirect(data, 8, &count, false), S_MORE_DATA);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 8), "ab\r\ncdef");
  ASSERT_EQ(io_.reads.size(), 2u);
  EXPECT_EQ(io_.reads[1].count, 4);  // only what the block still needs
  EXPECT_FALSE(io_.reads[1].term_char);
  EXPECT_TRUE(io_.term_char_enabled);
}

TEST_F(InstrBufferTest, ReadDirectTakesAHiddenTerminatorAsData) {
  io_.AddMessage("#14ab\r\n");
  char header[3];
  ASSERT_EQ(buffer_.Read(header, 3, nullptr, false), S_MORE_DATA);
  BYTE data[4] = {};
  LONG count = 0;
  EXPECT_EQ(buffer_.ReadDirect(data, 4, &count, false), S_OK);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "ab\r\n");
  EXPECT_EQ(io_.reads.size(), 1u);
}

// How the raw read that holds the header ended decides whether a direct read
// goes on: after the count or the termination character (which may have been
// a data byte) it does; after END it never does, whatever the switch.
TEST_F(InstrBufferTest, ReadDirectReadsOnPastATermCharButNeverPastEnd) {
  struct Row {
    int line;
    HRESULT end;  // how the raw read of "#16ab\n" ended
    LONG want;
  };
  const Row rows[] = {
      {__LINE__, S_OK, 3},
      {__LINE__, S_TERM_CHAR, 5},
      {__LINE__, S_MORE_DATA, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    io.AddChunk("#16ab\n", row.end);
    io.AddChunk("cd", S_OK);
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    char header[3];
    ASSERT_EQ(buffer.Read(header, 3, nullptr, false), S_MORE_DATA);
    BYTE data[6] = {};
    LONG count = 0;
    EXPECT_EQ(buffer.ReadDirect(data, 6, &count, false), S_OK);
    EXPECT_EQ(count, row.want);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(count)),
              std::string("ab\ncd").substr(0, static_cast<size_t>(row.want)));
    EXPECT_EQ(io.ScriptDone(), row.want == 5);
    EXPECT_TRUE(io.term_char_enabled);
  }
}

// A text reply ends at the termination character, and the status that says
// so never leaves the buffer.
TEST_F(InstrBufferTest, TermCharEndsATextReplyAndItsStatusStaysInside) {
  Script({{"abc\n", S_TERM_CHAR}, {"de", S_MORE_DATA}, {"f\n", S_TERM_CHAR}, {"gh", S_MORE_DATA}, {"i\n", S_TERM_CHAR}});
  char got[10] = {};
  LONG count = 0;
  EXPECT_EQ(buffer_.Read(got, 10, &count, false), S_OK);
  EXPECT_EQ(std::string(got, static_cast<size_t>(count)), "abc\n");
  EXPECT_EQ(io_.reads.size(), 1u);
  EXPECT_EQ(buffer_.Read(got, 2, &count, true), S_OK);  // flushToEnd: the rest goes
  EXPECT_EQ(std::string(got, static_cast<size_t>(count)), "de");
  char c = 0;
  EXPECT_EQ(buffer_.GetChar(&c), S_MORE_DATA);
  EXPECT_EQ(c, 'g');
  EXPECT_EQ(buffer_.FlushRead(), S_OK);
  EXPECT_TRUE(io_.ScriptDone());
}

// ---- write side ----

TEST_F(InstrBufferTest, FlushSendsTheCommandWithTerminatorAndEnd) {
  EXPECT_EQ(buffer_.Write("*RST", nullptr, true), S_OK);
  ASSERT_EQ(io_.writes.size(), 1u);
  EXPECT_EQ(io_.writes[0].bytes, "*RST\n");
  EXPECT_TRUE(io_.writes[0].send_end);
}

TEST_F(InstrBufferTest, CommandsAroundTheCapacityKeepTheirTerminatorAndEnd) {
  struct Row {
    int line;
    size_t length;
    std::vector<std::pair<size_t, bool>> sends;  // bytes and END of each raw write
  };
  const Row rows[] = {
      {__LINE__, 4095, {{4096, true}}},
      {__LINE__, 4096, {{4097, true}}},  // an exact multiple is not sent before the flush
      {__LINE__, 4097, {{4096, false}, {2, true}}},
      {__LINE__, 8192, {{4096, false}, {4097, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    const std::string command(row.length, 'c');
    LONG taken = 0;
    EXPECT_EQ(buffer.Write(command.c_str(), &taken, true), S_OK);
    EXPECT_EQ(taken, static_cast<LONG>(row.length));
    ASSERT_EQ(io.writes.size(), row.sends.size());
    for (size_t i = 0; i < row.sends.size(); ++i) {
      EXPECT_EQ(io.writes[i].bytes.size(), row.sends[i].first);
      EXPECT_EQ(io.writes[i].send_end, row.sends[i].second);
    }
    EXPECT_EQ(io.writes.back().bytes.back(), '\n');
    EXPECT_TRUE(io.send_end_enabled);
  }
}

TEST_F(InstrBufferTest, OnlyTextThatEndsWithTheTerminatorIsSentWithoutASecondOne) {
  EXPECT_EQ(buffer_.Write("*RST\n", nullptr, true), S_OK);
  const BYTE block[] = {'#', '1', '2', 'a', '\n'};
  EXPECT_EQ(buffer_.Write(block, 5, nullptr, true), S_OK);
  ASSERT_EQ(io_.writes.size(), 2u);
  EXPECT_EQ(io_.writes[0].bytes, "*RST\n");
  EXPECT_EQ(io_.writes[1].bytes, "#12a\n\n");
}

TEST_F(InstrBufferTest, FlushWithoutEndSwitchesSendEndOffForThatWriteOnly) {
  EXPECT_EQ(buffer_.Write("VOLT 5", nullptr, false), S_OK);
  EXPECT_EQ(buffer_.FlushWrite(false), S_OK);
  ASSERT_EQ(io_.writes.size(), 1u);
  EXPECT_EQ(io_.writes[0].bytes, "VOLT 5");
  EXPECT_FALSE(io_.writes[0].send_end);
  EXPECT_TRUE(io_.send_end_enabled);
  EXPECT_EQ(buffer_.FlushWrite(true), S_OK);  // nothing waits: nothing is sent
  EXPECT_EQ(io_.writes.size(), 1u);
}

TEST_F(InstrBufferTest, FailedAutomaticSendIsReturnedAndTheFragmentNeverFlushed) {
  const HRESULT io_error = MakeHResult(0x80040011u);
  io_.FailNextWrite(io_error);
  const std::string command(5000, 'c');
  LONG taken = 0;
  EXPECT_EQ(buffer_.Write(command.c_str(), &taken, true), io_error);
  EXPECT_EQ(taken, 4096);
  EXPECT_TRUE(io_.writes.empty());
  EXPECT_EQ(buffer_.Write("*CLS", nullptr, true), S_OK);
  ASSERT_EQ(io_.writes.size(), 1u);
  EXPECT_EQ(io_.writes[0].bytes, "*CLS\n");
}

// A command whose send failed never goes out later, neither alone nor as the
// front of the next command.
TEST_F(InstrBufferTest, FailedFlushDropsTheCommandSoTheNextGoesOutAlone) {
  const HRESULT io_error = MakeHResult(0x80040011u);
  struct Row {
    int line;
    bool flush_in_write;  // the failing send is the write's own closing flush
    bool send_end;        // else FlushWrite(send_end) sends what waits
  };
  const Row rows[] = {
      {__LINE__, true, true},
      {__LINE__, false, true},
      {__LINE__, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    io.FailNextWrite(io_error);
    ASSERT_EQ(buffer.Write("VOLT 5", nullptr, row.flush_in_write), row.flush_in_write ? io_error : S_OK);
    if (!row.flush_in_write) {
      EXPECT_EQ(buffer.FlushWrite(row.send_end), io_error);
    }
    EXPECT_EQ(buffer.FlushWrite(true), S_OK);  // nothing waits any more
    EXPECT_EQ(buffer.Write("CURR 1", nullptr, true), S_OK);
    ASSERT_EQ(io.writes.size(), 1u);
    EXPECT_EQ(io.writes[0].bytes, "CURR 1\n");
    EXPECT_TRUE(io.send_end_enabled);
  }
}

TEST_F(InstrBufferTest, ShortSendReportsMessage42AndDropsTheBytes) {
  io_.ShortNextWrite(3);
  EXPECT_EQ(buffer_.Write("*CLS", nullptr, true), CRecordingErrorReporter::ResultOf(42));
  EXPECT_EQ(reporter_.LastDetail(), L"Flush of formatted I/O write buffer only successfully sent 3 of 5 bytes to the device.");
  EXPECT_EQ(buffer_.FlushWrite(true), S_OK);
  EXPECT_EQ(io_.writes.size(), 1u);
}

TEST_F(InstrBufferTest, SafeArrayWriteChecksTheArrayAndItsCount) {
  CSafeArray bytes(SafeArrayCreateVector(VT_UI1, 0, 3));
  std::memcpy(bytes.Get()->pvData, "abc", 3);
  LONG taken = 0;
  EXPECT_EQ(buffer_.Write(bytes.Get(), 4, &taken, true), E_INVALIDARG);
  EXPECT_EQ(buffer_.Write(bytes.Get(), 2, &taken, true), S_OK);
  EXPECT_EQ(taken, 2);
  CSafeArray shorts(SafeArrayCreateVector(VT_I2, 0, 3));
  EXPECT_EQ(buffer_.Write(shorts.Get(), 1, &taken, true), CRecordingErrorReporter::ResultOf(8));
  EXPECT_EQ(buffer_.Write(static_cast<SAFEARRAY*>(nullptr), 1, &taken, true), CRecordingErrorReporter::ResultOf(22));
  ASSERT_EQ(io_.writes.size(), 1u);
  EXPECT_EQ(io_.writes[0].bytes, "ab\n");
}

TEST_F(InstrBufferTest, BufferSizesChangeBySideAndRefuseSizesBelowOne) {
  LONG size = 0;
  EXPECT_EQ(buffer_.GetReadBufferSize(nullptr), E_POINTER);
  EXPECT_EQ(buffer_.GetWriteBufferSize(nullptr), E_POINTER);
  EXPECT_TRUE(reporter_.Reports().empty());
  EXPECT_EQ(buffer_.SetBufferSize(3, 10), S_OK);
  EXPECT_EQ(buffer_.SetBufferSize(2, 0), E_INVALIDARG);
  EXPECT_EQ(buffer_.Write("VOLT", nullptr, false), S_OK);
  EXPECT_EQ(buffer_.SetBufferSize(1, 8), S_OK);  // sends what waited
  ASSERT_EQ(io_.writes.size(), 1u);
  EXPECT_EQ(io_.writes[0].bytes, "VOLT\n");
  EXPECT_EQ(buffer_.GetWriteBufferSize(&size), S_OK);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(buffer_.GetReadBufferSize(&size), S_OK);
  EXPECT_EQ(size, 4096);
  EXPECT_EQ(buffer_.SetBufferSize(0, 3), S_OK);
  io_.AddMessage("abcdefg\r\n");
  char got[16] = {};
  LONG count = 0;
  EXPECT_EQ(buffer_.Read(got, 16, &count, false), S_OK);
  EXPECT_EQ(std::string(got, static_cast<size_t>(count)), "abcdefg");
}

TEST_F(InstrBufferTest, SmallReadBufferStillFindsASplitTerminator) {
  ASSERT_EQ(buffer_.SetBufferSize(0, 2), S_OK);
  io_.AddMessage("abc\r\n", 2);
  HRESULT last = S_OK;
  EXPECT_EQ(DrainByGetChar(&last), "abc");
  EXPECT_EQ(io_.reads_past_script, 0);
}

TEST_F(InstrBufferTest, NewWriteTerminatorKeepsTheWaitingBytes) {
  EXPECT_EQ(buffer_.Write("MEAS?", nullptr, false), S_OK);
  EXPECT_EQ(buffer_.SetWriteTerminator("\r\n"), S_OK);
  EXPECT_EQ(buffer_.FlushWrite(true), S_OK);
  ASSERT_EQ(io_.writes.size(), 1u);
  EXPECT_EQ(io_.writes[0].bytes, "MEAS?\r\n");
}

}  // namespace
