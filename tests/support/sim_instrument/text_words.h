// Small text helpers of the simulated instrument: words compared without regard
// to letter case, numbers read and written without the process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// True when both words have the same letters, ignoring ASCII letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// `text` without blanks, tabs, carriage returns and line feeds at either end.
std::string_view TrimBlanks(std::string_view text);

// The finite real number that is the whole of `text` (an optional sign, then a
// decimal or exponent form), or nothing.
std::optional<double> ParseReal(std::string_view text);

// The whole number in [minimum, maximum] that is the whole of `text`, or nothing.
std::optional<int64_t> ParseInteger(std::string_view text, int64_t minimum, int64_t maximum);

// The bytes that `text` spells as pairs of hexadecimal digits (either case),
// or nothing when it holds another character or an odd number of digits.
std::optional<std::string> ParseHexBytes(std::string_view text);

// Appends the shortest text that reads back as exactly `value`.
void AppendReal(std::string& out, double value);
