// Case folding and trimming for the names and words that the driver matches in
// any case (option names, DRIVERSETUP items, enumeration type names, member
// keys), and the reading of integers in text. The fold and the white space are
// the platform's; all behave the same in every process locale.
#pragma once

#include <string_view>

#include "platform/case_fold.h"
#include "platform/com_types.h"
#include "platform/white_space.h"

// text without white space (IsWhiteSpace) at either end.
std::wstring_view TrimWhiteSpace(std::wstring_view text);

// The integer at the start of text, read as the C library's wcstol reads a
// decimal number: leading white space, a sign, the digits up to the first
// other character; 0 without digits; clamped to the 32-bit range.
LONG ParseLeadingInteger(std::wstring_view text);
