#include "visacom/status_byte_reply.h"

#include <charconv>
#include <string_view>

#include "platform/text_encoding.h"
#include "visacom/visa_failure.h"

namespace visacom {

HRESULT ParseStatusByte(std::span<const BYTE> reply, SHORT* status_byte) {
  std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
  const size_t first = text.find_first_not_of(" \t\r\n");
  const size_t last = text.find_last_not_of(" \t\r\n");
  if (first != std::string_view::npos) text = text.substr(first, last - first + 1);
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  int value = -1;
  const bool starts_with_digit = !digits.empty() && digits[0] >= '0' && digits[0] <= '9';
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (!starts_with_digit || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
      value > 255) {
    return Fail(VISA_E_IO, L"The status byte reply \"" + NarrowToWide(text) + L"\" is not a number from 0 to 255.");
  }
  *status_byte = static_cast<SHORT>(value);
  return S_OK;
}

}  // namespace visacom
