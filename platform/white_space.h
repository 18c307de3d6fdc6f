// The white-space sets that text is trimmed of or skips, each named once for
// narrow and wide text alike, and the one trim over any of them. None depends
// on the process locale.
#pragma once

#include <string_view>
#include <type_traits>

// The C locale's white space (isspace): blank, tab, line feed, vertical tab,
// form feed and carriage return. The format engines, names and number text.
template <class Char>
constexpr bool IsWhiteSpace(Char c) {
  return c == Char(' ') || (c >= Char('\t') && c <= Char('\r'));
}

// Blank and tab (isblank): blanks within one line, where a line end is not
// padding (a format specifier spans no message end; a variant's number text).
template <class Char>
constexpr bool IsBlank(Char c) {
  return c == Char(' ') || c == Char('\t');
}

// Blanks and the line ends around one line of text (a reply line, a message
// text); a vertical tab or form feed there is the text's own.
template <class Char>
constexpr bool IsBlankOrLineEnd(Char c) {
  return IsBlank(c) || c == Char('\r') || c == Char('\n');
}

// text without the characters of a set above at either end.
template <class Char>
constexpr std::basic_string_view<Char> TrimEnds(std::type_identity_t<std::basic_string_view<Char>> text,
                                                bool (*in_set)(Char)) {
  while (!text.empty() && in_set(text.front())) text.remove_prefix(1);
  while (!text.empty() && in_set(text.back())) text.remove_suffix(1);
  return text;
}
