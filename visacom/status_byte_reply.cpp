/*
 * Turns a reply to "*STB?" into the status byte. Blanks and line ends are trimmed from both ends,
 * one '+' is skipped, and the rest must be decimal digits from 0 to 255. Anything else fails with
 * VISA_E_IO, quoting the text; for example, "+12\n" gives 12.
 */
#include "visacom/status_byte_reply.h"

#include <charconv>
#include <string_view>

#include "platform/reply_insert.h"
#include "platform/text_encoding.h"
#include "platform/white_space.h"
#include "visacom/visa_failure.h"

namespace visacom {

HRESULT ParseStatusByte(std::span<const BYTE> reply, SHORT* status_byte) {
  std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
  // A reply of blanks alone is quoted as it came.
  if (const std::string_view trimmed = TrimEnds(text, IsBlankOrLineEnd<char>); !trimmed.empty()) text = trimmed;
  std::string_view digits = text;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  int value = -1;
  // from_chars accepts a leading '-', so this check is what refuses "-5" and "+-5"; it also
  // refuses an empty reply.
  const bool starts_with_digit = !digits.empty() && digits[0] >= '0' && digits[0] <= '9';
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses trailing text such as "12x". A value past int range fails through ec,
  // and 256 to that limit fails through the 255 bound.
  if (!starts_with_digit || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
      value > 255) {
    return Fail(VISA_E_IO, L"The status byte reply \"" + ReplyInsert(NarrowToWide(text)) + L"\" is not a number from 0 to 255.");
  }
  *status_byte = static_cast<SHORT>(value);
  return S_OK;
}

}  // namespace visacom
