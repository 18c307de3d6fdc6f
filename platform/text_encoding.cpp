/*
 * Converts between bytes and wide text as ISO-8859-1, one character per byte, so both directions
 * keep the length.
 */
#include "platform/text_encoding.h"

std::wstring NarrowToWide(std::string_view bytes) {
  std::wstring out;
  AppendNarrowToWide(bytes, &out);
  return out;
}

void AppendNarrowToWide(std::string_view bytes, std::wstring* text) {
  const size_t start = text->size();
  text->resize(start + bytes.size());
  wchar_t* out = text->data() + start;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Read as unsigned first, so byte 0xE9 becomes U+00E9 and not a negative value.
    out[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
  }
}

std::string WideToNarrow(std::wstring_view text) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<uint32_t>(text[i]);
    out[i] = code <= 0xFF ? static_cast<char>(code) : '?';
  }
  return out;
}
