// Test-only reference for the format grammar: the item patterns in their own
// dialect, translated into ECMAScript regular expressions, so the hand-written
// recogniser can be compared with a backtracking matcher on short strings.
#pragma once

#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace grammar_reference {

// The patterns of each direction, in table order.
const std::vector<std::string>& WritePatterns();
const std::vector<std::string>& ReadPatterns();

// Translates one pattern of the dialect ("|" binds tighter than sequence, "\b"
// a blank or tab, "\z" one or more digits, "(" ")" groups without capture)
// into ECMAScript syntax.
std::string TranslatePattern(std::string_view pattern);

// The anchored choice among the patterns, each in its own capturing group.
std::regex CompileGrammar(const std::vector<std::string>& patterns);

// One match at the start of text: true with the kind (number of the first
// group that matched text) and the length of the match.
bool ReferenceMatch(const std::regex& grammar, const std::string& text, long* kind, size_t* length);

}  // namespace grammar_reference
