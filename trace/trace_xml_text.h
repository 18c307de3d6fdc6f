// The text rules of the trace file: UTF-8 throughout, attribute values escaped
// so that the file stays well formed whatever the values hold.
#pragma once

#include <string>
#include <string_view>

// Whether XML 1.0 allows the character in a document.
bool IsXmlChar(char32_t c);

// Appends `text` as an attribute value: "&", "<", ">", '"', TAB, LF and CR
// become references, a character XML 1.0 forbids becomes "?", everything else
// its UTF-8 form. Narrow text is read in the ANSI code page (each byte is the
// code point of its value).
void AppendXmlAttributeText(std::string* out, std::wstring_view text);
void AppendXmlAttributeText(std::string* out, std::string_view text);

// The UTF-8 form of wide text; a value that is no Unicode scalar becomes "?".
std::string Utf8FromWide(std::wstring_view text);
// Wide text from UTF-8; a malformed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view bytes);
