// The test-only bulk replies that benchmarks read: long ASCII lists and IEEE
// 488.2 definite-length blocks of doubles. Both carry the same values,
// SimSample(0), SimSample(1), ..., so a reader can check what it parsed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The i-th value of every bulk reply.
inline double SimSample(uint64_t i) { return 1.0 + static_cast<double>(i) * 1e-3; }

// Appends an IEEE 488.2 definite-length block of `data`: "#<digits><length>",
// then the bytes as they are.
void AppendBlock(std::string& out, std::string_view data);

// The most values one bulk reply carries (a 32 MiB block).
inline constexpr uint64_t kMaxBulkCount = uint64_t{1} << 22;

// Builds the replies and keeps the last one of each form, since a benchmark
// asks for the same reply again and again.
class CBulkReplies {
 public:
  // "v0,v1,...": `count` values in their shortest round-trip form, no line end.
  // REQUIRES: count <= kMaxBulkCount.
  const std::string& List(uint64_t count);
  // "#<digits><length>" and then `count` little-endian IEEE 754 doubles, no line end.
  // REQUIRES: count <= kMaxBulkCount.
  const std::string& Block(uint64_t count);

 private:
  struct Cached {
    uint64_t count = 0;
    bool valid = false;
    std::string text;
  };
  Cached list_;
  Cached block_;
};
