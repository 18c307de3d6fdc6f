// A scan of a store file's bytes before libxml2 parses them. The parser's
// check for duplicate attributes costs the square of one element's
// attributes, and its tree costs hundreds of bytes an element, so a file
// past the bounds on either is refused before the parser sees it.
#pragma once

#include <string>
#include <string_view>

// Why the file is refused, or empty. The counts are upper bounds of what the
// parser can meet, whatever the file holds: every '<' not followed by '/',
// '!' or '?' counts as an element, and every '=' outside quotes from it up to
// its '>' or the next '<' (an attribute value cannot hold a '<') as one of its
// attributes; comments and CDATA sections are counted like the rest. The scan
// reads the file in its own code units, so only encodings in which each
// character of markup is one such unit are accepted.
std::wstring StoreShapeFault(std::string_view bytes);
