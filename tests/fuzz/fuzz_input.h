// Turns fuzz input into the wide text the driver's entry points take (each
// byte becomes one character of the same code), and into parts.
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
