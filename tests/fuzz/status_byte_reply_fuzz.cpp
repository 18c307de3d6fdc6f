// The VISA-COM component's parser of the reply to "*STB?", checked against a
// model: blanks around, an optional '+', then decimal digits of a value from
// 0 to 255 give that value; anything else is an I/O error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "visa_com.h"
#include "visacom/status_byte_reply.h"

namespace {

// The value the model reads, or -1 for a reply it refuses.
int ModelValue(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return -1;
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > 255) return -1;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SHORT status_byte = -1;
  const HRESULT hr = visacom::ParseStatusByte(std::span<const BYTE>(data, size), &status_byte);
  const int expected = ModelValue(std::string_view(reinterpret_cast<const char*>(data), size));
  const bool agrees = expected < 0 ? (hr == VISA_E_IO && status_byte == -1) : (hr == S_OK && status_byte == expected);
  if (!agrees) {
    std::fprintf(stderr, "status byte parser: HRESULT %08x, value %d, the model says %d\n",
                 static_cast<unsigned>(hr), status_byte, expected);
    std::abort();
  }
  return 0;
}
