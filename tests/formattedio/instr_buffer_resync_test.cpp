// A buffer out of step finds its place in the instrument's replies: it sends
// the marker query once, drops every message up to the marker's answer, and
// goes on with an answer that its deadline cut in two at the next search.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formattedio/buffer/instr_buffer.h"
#include "recording_error_reporter.h"
#include "scripted_low_level_io_support.h"

namespace {

using formattedio_test::CScriptedLowLevelIo;
using formattedio_test::kScriptExhausted;

constexpr HRESULT kTimedOut = MakeHResult(0x80040015u);
constexpr std::string_view kIdentity = "Vandrel,QuobelP,SIM000001,1.0";
constexpr int64_t kBound = 1 << 20;

class InstrBufferResyncTest : public ::testing::Test {
 protected:
  // A new session for the next row of a table.
  void Renew() {
    io_ = std::make_unique<CScriptedLowLevelIo>();
    buffer_ = std::make_unique<CInstrBuffer>(io_.get(), &reporter_, "\r\n", "\n");
  }
  HRESULT Resync(LONG timeout = 1000, int64_t most_bytes = kBound) {
    return buffer_->Resync("*IDN?", kIdentity, timeout, most_bytes);
  }
  // The next message the readers are given.
  std::string NextMessage() {
    char text[64] = {};
    LONG count = 0;
    (void)buffer_->Read(text, sizeof text, &count, false);
    return std::string(text, static_cast<size_t>(count));
  }
  size_t MarkersSent() const {
    size_t sent = 0;
    for (const auto& write : io_->writes) sent += write.bytes == "*IDN?\n";
    return sent;
  }

  CRecordingErrorReporter reporter_;
  std::unique_ptr<CScriptedLowLevelIo> io_ = std::make_unique<CScriptedLowLevelIo>();
  std::unique_ptr<CInstrBuffer> buffer_ = std::make_unique<CInstrBuffer>(io_.get(), &reporter_, "\r\n", "\n");
};

TEST_F(InstrBufferResyncTest, DropsEveryMessageUpToTheMarkersAnswer) {
  const std::string id(kIdentity);
  struct Row {
    const char* name;
    std::string arrived;  // what comes before the next query's reply
    size_t chunk;         // the most bytes one raw read brings
  };
  const Row rows[] = {
      {"stale lines, then the answer", "99\r\n7.25\r\n" + id + "\r\n", 1 << 20},
      {"the answer cut into raw reads of 3 bytes", "1.5\r\n" + id + "\r\n", 3},
      {"a line that begins as the answer and goes on", id + ",extra\r\n" + id + "\r\n", 1 << 20},
      {"a line that is the start of the answer", id.substr(0, 7) + "\r\n" + id + "\r\n", 1 << 20},
      {"the answer with blanks before its line end", "garbage\r\n" + id + "  \r\n", 1 << 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Renew();
    buffer_->MarkOutOfStep();
    io_->AddStream(r.arrived, r.chunk);
    io_->AddStream("sentinel\r\n");
    EXPECT_EQ(Resync(), S_OK);
    EXPECT_FALSE(buffer_->OutOfStep());
    EXPECT_EQ(MarkersSent(), 1u);
    EXPECT_EQ(NextMessage(), "sentinel");
    EXPECT_TRUE(io_->ScriptDone());
  }
}

// The deadline ends a search before the marker's answer has come, wherever it
// falls: the session stays out of step, no second marker is sent, and the
// next search drops the late answer, never giving it to a reader.
TEST_F(InstrBufferResyncTest, AMarkerAnsweredLateIsDroppedByTheNextSearch) {
  const std::string id(kIdentity);
  struct Row {
    const char* name;
    std::string before;  // what arrives before the first search's deadline
    std::string after;   // what arrives after it
  };
  const Row rows[] = {
      {"nothing before the deadline", "", id + "\r\n"},
      {"a stale line before it", "99\r\n", id + "\r\n"},
      {"the answer cut by it", "99\r\n" + id.substr(0, 9), id.substr(9) + "\r\n"},
      {"a stale line cut by it", "9", "9\r\n" + id + "\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Renew();
    buffer_->MarkOutOfStep();
    io_->AddStream(r.before);
    io_->AddFailure(kTimedOut);
    EXPECT_EQ(Resync(), kTimedOut);
    EXPECT_TRUE(buffer_->OutOfStep());
    // What a driver query does first: the drop keeps what the search must count.
    EXPECT_EQ(buffer_->DropArrivedInput(kBound), S_OK);
    io_->AddStream(r.after);
    io_->AddStream("sentinel\r\n");
    EXPECT_EQ(Resync(), S_OK);
    EXPECT_EQ(MarkersSent(), 1u);
    EXPECT_EQ(NextMessage(), "sentinel");
  }
}

// An instrument that keeps sending faster than the search drops its messages
// ends the search soon after its deadline, with message 42, not at the byte
// bound: at a slow line that bound could take days. Each raw read takes 1 ms
// here, so the bound would take some 65,000 reads.
TEST_F(InstrBufferResyncTest, AnInstrumentThatKeepsSendingEndsTheSearchAfterItsDeadline) {
  io_->before_read = [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (io_->ScriptDone()) io_->AddStream(std::string(4094, 'x') + "\r\n");
  };
  buffer_->MarkOutOfStep();
  EXPECT_EQ(Resync(50, 256 << 20), CRecordingErrorReporter::ResultOf(42));
  EXPECT_TRUE(buffer_->OutOfStep());
  EXPECT_LT(io_->reads.size(), 10000u);
  EXPECT_EQ(reporter_.LastDetail(),
            L"Earlier replies were still arriving when the timeout ended the search for their end.");
}

// A read made once the deadline has passed answers at once: its bytes are
// still looked at, so an answer that had arrived ends the search in step,
// while anything else ends it with message 42. A timeout of 0 makes the
// first read such a read.
TEST_F(InstrBufferResyncTest, TheReadPastTheDeadlineIsLookedAtBeforeTheSearchEnds) {
  const std::string id(kIdentity);
  struct Row {
    const char* name;
    std::string arrived;
    HRESULT want;
  };
  const Row rows[] = {
      {"the answer", id + "\r\n", S_OK},
      {"a stale line", "99\r\n", CRecordingErrorReporter::ResultOf(42)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Renew();
    buffer_->MarkOutOfStep();
    io_->AddStream(r.arrived);
    EXPECT_EQ(Resync(0), r.want);
    EXPECT_EQ(buffer_->OutOfStep(), FAILED(r.want));
  }
}

// With nothing scripted a raw read fails as a timeout would: the search
// returns that failure, and a session in step sends nothing at all.
TEST_F(InstrBufferResyncTest, InStepNothingIsSentAndNothingRead) {
  EXPECT_EQ(Resync(), S_OK);
  EXPECT_TRUE(io_->writes.empty());
  EXPECT_TRUE(io_->reads.empty());
  buffer_->MarkOutOfStep();
  EXPECT_EQ(Resync(), kScriptExhausted);
  EXPECT_EQ(MarkersSent(), 1u);
}

}  // namespace
