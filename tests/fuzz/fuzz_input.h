// Turns fuzz input into the wide text the driver's entry points take (each
// byte becomes one character of the same code), into parts, and into a script
// read byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

inline std::wstring WideText(const uint8_t* data, size_t size) { return std::wstring(data, data + size); }

// The input split at each "\xfe\xfe" into at most `most` parts; the last part
// keeps any separators behind it.
inline std::vector<std::string> SplitAtMarks(const uint8_t* data, size_t size,
                                             size_t most = std::numeric_limits<size_t>::max()) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (parts.size() < most && i + 1 < size && data[i] == 0xfe && data[i + 1] == 0xfe) {
      parts.emplace_back();
      ++i;
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  return parts;
}

// Reads a script's bytes; past the end every byte is 0.
class CByteScript {
 public:
  CByteScript(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Int32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return static_cast<int32_t>(value);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};
