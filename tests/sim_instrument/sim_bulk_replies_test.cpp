// The test-only bulk replies, parsed back: long ASCII lists and definite-length
// blocks of little-endian doubles, and blocks of given bytes.
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "sim_fixture_support.h"
#include "sim_instrument/bulk_replies.h"

namespace {

std::vector<double> ParseList(const std::string& text) {
  std::vector<double> values;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  while (at != end) {
    double value = 0;
    const auto [next, ec] = std::from_chars(at, end, value);
    if (ec != std::errc()) break;
    values.push_back(value);
    at = (next != end && *next == ',') ? next + 1 : next;
  }
  return values;
}

double LittleEndianDouble(const char* bytes) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
  return std::bit_cast<double>(bits);
}

TEST_F(SimInstrumentTest, ListCarriesTheSampleValues) {
  StartSim();
  for (const size_t count : {size_t{0}, size_t{1}, size_t{100000}}) {
    SCOPED_TRACE(count);
    const std::string reply = Ask("SIM:LIST? " + std::to_string(count));
    const std::vector<double> values = ParseList(reply);
    ASSERT_EQ(values.size(), count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(values[i], SimSample(i)) << "at " << i;
  }
}

TEST_F(SimInstrumentTest, BlockCarriesTheSampleValues) {
  struct Case {
    size_t count;
    const char* header;
  };
  const Case cases[] = {{0, "#10"}, {3, "#224"}, {2097152, "#816777216"}};
  StartSim();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_TRUE(client().Send("SIM:BLOCK? " + std::to_string(c.count) + "\n"));
    EXPECT_EQ(client().ReadExactly(std::strlen(c.header)), c.header);
    const std::optional<std::string> data = client().ReadExactly(c.count * sizeof(double));
    ASSERT_TRUE(data.has_value());
    for (size_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(LittleEndianDouble(data->data() + i * sizeof(double)), SimSample(i)) << "at " << i;
    }
    EXPECT_EQ(client().ReadExactly(1), "\n") << "a block ends with a line feed alone";
  }
}

TEST_F(SimInstrumentTest, DataQueryAnswersItsBytesAsABlock) {
  StartSim();
  ASSERT_TRUE(client().Send("SIM:DATA? 41420a0D0A00\n"));
  const std::string block("#16AB\n\r\n\0", 9);
  EXPECT_EQ(client().ReadExactly(block.size() + 1), block + "\n");
  for (const char* refused : {"SIM:DATA? 414", "SIM:DATA? 4G", "SIM:DATA? +41", "SIM:DATA? -1"}) {
    SCOPED_TRACE(refused);
    ASSERT_TRUE(client().Send(std::string(refused) + "\n"));
    EXPECT_EQ(Ask("*ESR?"), "32");
  }
}

// A test's own reply bytes replace the next reply, once, whatever it held;
// the commands of that message still run.
TEST_F(SimInstrumentTest, AnswerReplacesTheNextReplyOnce) {
  StartSim();
  ASSERT_TRUE(client().Send("SIM:REG EER 5\nSIM:ANSWER 352C224F7665726C6F6164220D0A\nSIM:ANSWER 230D\n"));
  ASSERT_TRUE(client().Send("MODE P\nEER?\n"));
  EXPECT_EQ(client().ReadExactly(2), "#\r") << "the last answer set is the one sent";
  EXPECT_EQ(Ask("EER?;MODE?"), "0;MODE P");
  ASSERT_TRUE(client().Send("SIM:ANSWER 4G\n"));
  EXPECT_EQ(Ask("*ESR?"), "32");
}

// "SIM:LATE n ms" sends the first n bytes of the next reply at once and the
// rest ms milliseconds later; the replies after it come on time again.
TEST_F(SimInstrumentTest, LateSendsTheRestOfTheNextReplyAfterItsPause) {
  StartSim();
  constexpr int kLateMs = 1000;
  ASSERT_TRUE(client().Send("SIM:LATE 3 1000\nSIM:ANSWER 372E32350D0A\n*OPC?\n"));
  EXPECT_EQ(client().ReadExactly(3), "7.2");
  EXPECT_TRUE(client().Quiet(kLateMs / 3)) << "the rest waits for the pause";
  EXPECT_EQ(client().ReadUntil("\r\n"), "5\r\n");
  ASSERT_TRUE(client().Send("SIM:LATE 0 1000\n*OPC?\n"));
  EXPECT_TRUE(client().Quiet(kLateMs / 3)) << "a split at 0 holds back the whole reply";
  EXPECT_EQ(client().ReadUntil("\r\n"), "1\r\n");
  EXPECT_EQ(Ask("*OPC?"), "1");
  ASSERT_TRUE(client().Send("SIM:LATE 1 10001\n"));
  EXPECT_EQ(Ask("*ESR?"), "32") << "a pause above 10 s is refused";
}

// "SIM:ANSWERTO header hex" replaces the reply to the next message that holds
// that query, once; messages without it are answered as ever meanwhile.
TEST_F(SimInstrumentTest, AnswerToReplacesTheReplyOfTheNamedQueryOnce) {
  StartSim();
  ASSERT_TRUE(client().Send("SIM:ANSWERTO v? 312E32350D0A39390D0A\n"));
  EXPECT_EQ(Ask("*OPC?"), "1");
  ASSERT_TRUE(client().Send("V?\n"));
  EXPECT_EQ(client().ReadUntil("\r\n"), "1.25\r\n");
  EXPECT_EQ(client().ReadUntil("\r\n"), "99\r\n");
  EXPECT_EQ(Ask("INP 0;V?"), "10");
  for (const char* refused : {"SIM:ANSWERTO V 31", "SIM:ANSWERTO V? 3G", "SIM:ANSWERTO V?"}) {
    SCOPED_TRACE(refused);
    ASSERT_TRUE(client().Send(std::string(refused) + "\n"));
    EXPECT_EQ(Ask("*ESR?"), "32");
  }
}

TEST_F(SimInstrumentTest, BulkCountsAboveTheLimitAreRefused) {
  StartSim();
  ASSERT_TRUE(client().Send("SIM:LIST? " + std::to_string(kMaxBulkCount + 1) + "\n"));
  EXPECT_EQ(Ask("*ESR?"), "32");
}

}  // namespace
