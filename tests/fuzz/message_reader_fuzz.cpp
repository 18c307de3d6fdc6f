// The VISA-COM component's message reader over a scripted byte channel,
// checked against a simple model: each read ends at its first stop, at its
// count, or with the message the peer closed; a failed read delivers nothing;
// and the bytes all reads deliver are exactly those the channel handed out,
// none lost, duplicated or reordered.
//
// Input: the arrival script, "\xfe\xfe", then the reads. Script steps, by the
// first byte of each modulo 4: 0 bytes (a length byte, then that many bytes),
// 1 a run (a byte n, a byte value: (n + 1) * 512 copies, across receive
// chunks), 2 a wait that ends at the deadline with nothing, 3 the peer closing
// (the script ends). Reads, four bytes each: switches (bit 0 termination
// character on, bit 1 an END bit, bits 2-4 which bit, bits 5-6 the deadline:
// passed, far, none; bit 7 count times 64), the termination character, and
// the count (two bytes, little-endian).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "tests/visacom/scripted_byte_channel_support.h"
#include "visacom/message_reader.h"

namespace {

using visacom::CDeadline;
using visacom::CMessageReader;
using visacom::ReadStops;
using Kind = CScriptedByteChannel::StepKind;

constexpr size_t kMostReads = 64;
// Runs add up quickly: a script stops growing past this many bytes.
constexpr size_t kMostArriving = size_t{1} << 20;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "message reader model broken: %s\n", what);
  std::abort();
}

std::vector<CScriptedByteChannel::Step> ParseScript(const std::string& text) {
  std::vector<CScriptedByteChannel::Step> steps;
  size_t at = 0;
  size_t arriving = 0;
  const auto next = [&] { return at < text.size() ? static_cast<uint8_t>(text[at++]) : 0; };
  while (at < text.size() && arriving < kMostArriving) {
    if (!steps.empty()) arriving += steps.back().bytes.size();
    switch (next() % 4) {
      case 0: {
        const size_t length = std::min<size_t>(next(), text.size() - at);
        steps.push_back({Kind::Bytes, text.substr(at, length)});
        at += length;
        break;
      }
      case 1: {
        const size_t length = (static_cast<size_t>(next()) + 1) * 512;
        steps.push_back({Kind::Bytes, std::string(length, static_cast<char>(next()))});
        break;
      }
      case 2:
        steps.push_back({Kind::Silence, {}});
        break;
      default:
        steps.push_back({Kind::Close, {}});
        return steps;
    }
  }
  return steps;
}

struct ReadRequest {
  size_t count = 0;
  ReadStops stops;
  int deadline = 0;  // 0 passed, 1 far, 2 none
};

ReadRequest ParseRead(const uint8_t* bytes) {
  ReadRequest read;
  read.stops.termination_enabled = (bytes[0] & 1) != 0;
  if ((bytes[0] & 2) != 0) read.stops.end_bit_mask = static_cast<BYTE>(1u << ((bytes[0] >> 2) & 7));
  read.deadline = ((bytes[0] >> 5) & 3) % 3;
  read.stops.termination_character = bytes[1];
  read.count = bytes[2] | (static_cast<size_t>(bytes[3]) << 8);
  if ((bytes[0] & 0x80) != 0) read.count <<= 6;
  return read;
}

CDeadline DeadlineOf(int kind) {
  if (kind == 1) return CDeadline::After(60000);
  return kind == 2 ? CDeadline::Never() : CDeadline::After(0);
}

bool IsStop(const ReadStops& stops, BYTE b) {
  return (stops.termination_enabled && b == stops.termination_character) ||
         (stops.end_bit_mask != 0 && (b & stops.end_bit_mask) != 0);
}

// One read, checked against the model; what it delivered joins *delivered.
void ReadAndCheck(CMessageReader& reader, const CScriptedByteChannel& channel, const ReadRequest& read,
                  std::string* delivered) {
  std::vector<BYTE> out;
  const HRESULT hr = reader.Read(read.count, read.stops, DeadlineOf(read.deadline), &out);
  if (FAILED(hr)) {
    Check(hr == VISA_E_TIMEOUT || hr == VISA_E_CONNECTION_LOST, "a failure other than timeout or lost connection");
    Check(out.empty(), "a failed read delivered bytes");
    return;
  }
  Check(out.size() <= read.count, "more bytes than the count");
  for (size_t i = 0; i + 1 < out.size(); ++i) Check(!IsStop(read.stops, out[i]), "a read went past a stop");
  if (hr == VISA_S_MAX_COUNT) {
    Check(out.size() == read.count, "the count status without the count");
    Check(out.empty() || !IsStop(read.stops, out.back()), "the count status on a stop");
  } else if (hr == VISA_S_TERMINATION_CHARACTER) {
    Check(read.stops.termination_enabled && !out.empty() && out.back() == read.stops.termination_character,
          "the termination status without the termination character");
  } else {
    Check(hr == S_OK && !out.empty(), "an unknown success or an empty message");
    const bool end_bit = read.stops.end_bit_mask != 0 && (out.back() & read.stops.end_bit_mask) != 0;
    Check(end_bit || channel.Finished(), "END without an END byte or a closed peer");
  }
  delivered->append(out.begin(), out.end());
  Check(channel.HandedOut().compare(0, delivered->size(), *delivered) == 0,
        "delivered bytes differ from those received, in content or order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = SplitAtMarks(data, size, 2);
  const std::vector<CScriptedByteChannel::Step> script = ParseScript(parts[0]);
  CScriptedByteChannel channel(script);
  CMessageReader reader(&channel);
  std::string delivered;
  const std::string reads = parts.size() > 1 ? parts[1] : std::string();
  for (size_t at = 0; at + 4 <= reads.size() && at / 4 < kMostReads; at += 4) {
    ReadAndCheck(reader, channel, ParseRead(reinterpret_cast<const uint8_t*>(reads.data() + at)), &delivered);
  }
  // The rest of the script, then every byte still kept: nothing may be lost.
  ReadRequest drain;
  drain.count = size_t{1} << 22;
  drain.deadline = 2;
  for (size_t round = 0; round <= script.size() && !channel.Finished(); ++round) {
    ReadAndCheck(reader, channel, drain, &delivered);
  }
  if (const size_t missing = channel.HandedOut().size() - delivered.size(); missing > 0) {
    drain.count = missing;
    drain.deadline = 0;
    std::vector<BYTE> out;
    const HRESULT hr = reader.Read(missing, drain.stops, DeadlineOf(0), &out);
    Check(hr == VISA_S_MAX_COUNT && out.size() == missing, "kept bytes were not delivered");
    delivered.append(out.begin(), out.end());
  }
  Check(delivered == channel.HandedOut(), "bytes were lost, duplicated or reordered");
  Check(reader.HeldBytes() <= 2 * visacom::kKeptStorageLimit, "storage kept after every byte was read");
  return 0;
}
