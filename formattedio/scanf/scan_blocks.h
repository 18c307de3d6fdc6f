// Byte order of binary block elements.
#pragma once

#include "platform/com_types.h"

namespace CFormattedIo {

// Reverses the bytes of each of `count` elements in place (2, 4 or 8 bytes);
// T is SHORT, LONG, float, double or LONGLONG. Always S_OK.
template <class T>
HRESULT SwapBytes(T* elements, LONG count);

}  // namespace CFormattedIo
