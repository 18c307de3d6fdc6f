// The one rule by which every text out-value of the C interface reaches the
// caller's narrow buffer. With L the length of the text in bytes:
//   null buffer, or size 0      -> nothing written, returns L + 1
//   size below 0 or above L     -> whole text and terminator, returns 0
//   size 1 to L                 -> size - 1 bytes and a terminator, returns L + 1
// A positive result is the buffer size the text needs.
#pragma once

#include <string_view>

#include "platform/bstr.h"
#include "vqQuobel.h"

// The fixed size of the text buffers of self-test, error query, revision
// query and error message.
inline constexpr ViInt32 kFixedBufferSize = 256;

ViInt32 CopyTextToBuffer(std::wstring_view text, ViChar* buffer, ViInt32 size);

// The same for a BSTR (null reads as empty).
ViInt32 IviC_CopyBstrToBuffer(BSTR text, ViChar* buffer, ViInt32 size);
