/*
 * Builds the simulator's bulk replies of `count` samples, either as comma-separated text or as a
 * definite-length block of raw doubles. It keeps the last reply of each kind so that a repeated
 * count reuses it.
 */
#include "bulk_replies.h"

#include <bit>

#include "text_words.h"

namespace {

std::string BuildList(uint64_t count) {
  std::string text;
  text.reserve(count * 8);
  for (uint64_t i = 0; i < count; ++i) {
    if (i != 0) text.push_back(',');
    AppendReal(text, SimSample(i));
  }
  return text;
}

// "#<digits><length>"; a length has at most 9 digits below kMaxBulkCount doubles.
void AppendBlockHeader(std::string& out, uint64_t length) {
  const std::string digits = std::to_string(length);
  out.push_back('#');
  // One digit gives the number of digits in the length, so 800 data bytes give "#3800".
  out.push_back(static_cast<char>('0' + digits.size()));
  out.append(digits);
}

std::string BuildBlock(uint64_t count) {
  std::string block;
  AppendBlockHeader(block, count * sizeof(double));
  const size_t data_start = block.size();
  block.resize(data_start + count * sizeof(double));
  char* out = block.data() + data_start;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t bits = std::bit_cast<uint64_t>(SimSample(i));
    // Writes the lowest byte first, so the block is little-endian on any host.
    for (int shift = 0; shift < 64; shift += 8) *out++ = static_cast<char>((bits >> shift) & 0xFF);
  }
  return block;
}

const std::string& Refresh(uint64_t count, std::string (*build)(uint64_t), auto& cached) {
  // Only one count is cached per kind; asking for another count rebuilds the reply and replaces
  // it.
  if (!cached.valid || cached.count != count) {
    cached.text = build(count);
    cached.count = count;
    cached.valid = true;
  }
  return cached.text;
}

}  // namespace

void AppendBlock(std::string& out, std::string_view data) {
  AppendBlockHeader(out, data.size());
  out.append(data);
}

const std::string& CBulkReplies::List(uint64_t count) { return Refresh(count, BuildList, list_); }

const std::string& CBulkReplies::Block(uint64_t count) { return Refresh(count, BuildBlock, block_); }
