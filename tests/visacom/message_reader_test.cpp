// The message reader over a scripted channel: a read ends at its deadline
// with no more than had arrived, and large reads give their storage back.
#include <gtest/gtest.h>

#include "scripted_byte_channel_support.h"
#include "visacom/message_reader.h"

namespace {

using Step = CScriptedByteChannel::Step;
using Kind = CScriptedByteChannel::StepKind;
using visacom::CDeadline;
using visacom::CMessageReader;
using visacom::ReadStops;

std::string AsText(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

ReadStops TerminationAt(BYTE character) {
  ReadStops stops;
  stops.termination_enabled = true;
  stops.termination_character = character;
  return stops;
}

// A peer that never stops sending cannot hold a read whose deadline has
// passed: the read takes what had arrived, times out and keeps it. Its first
// look takes one byte, then what was queued behind it (the stream keeps
// kStreamReady bytes queued).
TEST(MessageReader, APassedDeadlineTakesWhatHadArrivedAndNoMore) {
  struct Row {
    const char* name;
    ReadStops stops;
  };
  const Row rows[] = {{"nothing stops", ReadStops{}}, {"a stop that never comes", TerminationAt(0xFF)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CScriptedByteChannel channel({{Kind::Stream, {}}});
    CMessageReader reader(&channel);
    std::vector<BYTE> out;
    EXPECT_EQ(reader.Read(32 << 20, row.stops, CDeadline::After(0), &out), VISA_E_TIMEOUT);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(channel.HandedOut().size(), 1 + CScriptedByteChannel::kStreamReady);

    const size_t received = channel.HandedOut().size();
    EXPECT_EQ(reader.Read(received, row.stops, CDeadline::After(0), &out), VISA_S_MAX_COUNT);
    EXPECT_TRUE(AsText(out) == channel.HandedOut().substr(0, received));
  }
}

// Megabytes held for one read are given back once it has taken them; what
// arrived past the read still comes next.
TEST(MessageReader, ALargeReadGivesItsStorageBack) {
  const std::string large(8 << 20, 'x');
  struct Row {
    const char* name;
    ReadStops stops;
    std::vector<Step> script;
    std::vector<size_t> counts;  // the reads, in order
    std::vector<HRESULT> statuses;
    std::string tail;            // what the last read gives
  };
  const Row rows[] = {
      {"kept by a timeout", ReadStops{}, {{Kind::Bytes, large}, {Kind::Silence, {}}, {Kind::Bytes, "tail"}},
       {16 << 20, large.size(), 4}, {VISA_E_TIMEOUT, VISA_S_MAX_COUNT, VISA_S_MAX_COUNT}, "tail"},
      {"ended by a stop", TerminationAt('\n'), {{Kind::Bytes, large + "\ntail"}}, {16 << 20, 4},
       {VISA_S_TERMINATION_CHARACTER, VISA_S_MAX_COUNT}, "tail"},
      {"ended by the count", ReadStops{}, {{Kind::Bytes, large + "tail"}}, {large.size(), 4},
       {VISA_S_MAX_COUNT, VISA_S_MAX_COUNT}, "tail"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CScriptedByteChannel channel(row.script);
    CMessageReader reader(&channel);
    std::vector<BYTE> out;
    for (size_t i = 0; i < row.counts.size(); ++i) {
      out.clear();
      EXPECT_EQ(reader.Read(row.counts[i], row.stops, CDeadline::Never(), &out), row.statuses[i]) << i;
    }
    EXPECT_EQ(AsText(out), row.tail);
    EXPECT_LE(reader.HeldBytes(), visacom::kKeptStorageLimit);
  }
}

}  // namespace
