// Case folding and trimming for the names and words that the driver and the
// trace match in any case (option names, DRIVERSETUP items, enumeration type
// names, member keys, trace file extensions), and the reading of integers in
// text. All behave the same in every process locale. Both layers match by
// these rules, so they live below both.
#pragma once

#include <string>
#include <string_view>

#include "platform/com_types.h"

// Lower case of ASCII and Latin-1 letters; every other character unchanged.
wchar_t FoldCase(wchar_t c);
std::wstring ToLowerCase(std::wstring_view text);
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);

// White space of the C locale: blank, tab, line feed, vertical tab, form feed
// and carriage return.
bool IsWhiteSpace(wchar_t c);
std::wstring_view TrimWhiteSpace(std::wstring_view text);

// The integer at the start of text, read as the C library's wcstol reads a
// decimal number: leading white space, a sign, the digits up to the first
// other character; 0 without digits; clamped to the 32-bit range.
LONG ParseLeadingInteger(std::wstring_view text);
