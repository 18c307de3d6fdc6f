// The reply of a 488.2 instrument to "*STB?": its status byte as a decimal
// number on one short line.
#pragma once

#include <span>

#include "platform/com_types.h"

namespace visacom {

// The number the reply holds: blanks, an optional '+' and digits, 0 to 255.
// VISA_E_IO, quoting the reply, for anything else.
HRESULT ParseStatusByte(std::span<const BYTE> reply, SHORT* status_byte);

}  // namespace visacom
