// A scan of a store file's bytes before libxml2 parses them. The parser's
// check for duplicate attributes costs the square of one element's
// attributes, its lookup of a name's namespace costs the namespace
// declarations in force, and its tree costs hundreds of bytes an element, so
// a file past the bounds on any of them is refused before the parser sees it.
#pragma once

#include <string>
#include <string_view>

// Why the file is refused, or empty. The counts are upper bounds of what the
// parser can meet, whatever the file holds: every '<' not followed by '/',
// '!' or '?' counts as an element, and every '=' outside quotes from it up to
// its '>' or the next '<' (an attribute value cannot hold a '<') as one of its
// attributes, every "xmlns" there as a namespace declaration; comments and
// CDATA sections are counted like the rest. The scan reads the file in its
// own code units, so only encodings in which each character of markup is one
// such unit are accepted, and an encoding counts only where the parser reads
// it, in an XML declaration that opens the file.
std::wstring StoreShapeFault(std::string_view bytes);
