/*
 * Narrows a text and copies it by the copy-out rule, with L measured after narrowing, so it counts
 * bytes rather than characters.
 */
#include "ivic/string_out.h"

#include <cstring>
#include <string>

#include "platform/text_encoding.h"

ViInt32 CopyTextToBuffer(std::wstring_view text, ViChar* buffer, ViInt32 size) {
  const std::string narrow = WideToNarrow(text);
  const ViInt32 needed = static_cast<ViInt32>(narrow.size()) + 1;
  if (!buffer || size == 0) return needed;
  if (size < 0 || size >= needed) {
    std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
    return 0;
  }
  // With "abc" (needed 4) and size 2, one byte "a" and a terminator are written and 4 is returned.
  std::memcpy(buffer, narrow.data(), static_cast<size_t>(size) - 1);
  buffer[size - 1] = '\0';
  return needed;
}

ViInt32 IviC_CopyBstrToBuffer(BSTR text, ViChar* buffer, ViInt32 size) {
  return CopyTextToBuffer(BstrView(text), buffer, size);
}
