// The one conversion between narrow bytes and wide text. The narrow side is
// ISO-8859-1: every byte is the code point of the same value, so any byte
// sequence survives narrow -> wide -> narrow unchanged. Wide characters above
// U+00FF have no narrow form and become '?'.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

VQ_PLATFORM_API std::wstring NarrowToWide(std::string_view bytes);
// Appends the wide form of bytes to *text, without a temporary string.
VQ_PLATFORM_API void AppendNarrowToWide(std::string_view bytes, std::wstring* text);
VQ_PLATFORM_API std::string WideToNarrow(std::wstring_view text);
