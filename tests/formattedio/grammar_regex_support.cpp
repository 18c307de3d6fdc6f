/*
 * Holds the reference grammar for format items in a small regex dialect and builds one std::regex
 * from it. Each table pattern is translated by a recursive-descent translator into ECMAScript and
 * wrapped in its own capturing group. The groups are joined into an alternation anchored at the
 * start. ReferenceMatch runs that regex at the beginning of a text and reports the first group
 * that matched non-empty text as the item kind, with the whole match length. Table order matters
 * because ECMAScript alternation prefers earlier alternatives.
 */
#include "tests/formattedio/grammar_regex_support.h"

#include <memory>
#include <stdexcept>

namespace grammar_reference {

// A pattern's index here is the kind that ReferenceMatch reports; entry 0 is plain text or "%%".
const std::vector<std::string>& WritePatterns() {
  static const std::vector<std::string> kPatterns = {
      R"([^%]+|(%%))",
      R"(%\b*[-+0 ]*((@1)|(@2)|(@3)|(@H)|(@Q)|(@B)\b*)?(\z|(0*\*)\b*)?(\.\z|\*\b*)?[lhbI]?[dioux])",
      R"(%\b*[-+0 ]*((@1)|(@2)|(@3)|(@H)|(@Q)|(@B)\b*)?(\z|(0*\*)\b*)?(\.\z|\*\b*)?,|(\([,;:strn]\))\b*(\z|\*\b*)?(\$S\b*)?[lhbI]?[dioux])",
      R"(%\b*[-+0 ]*((@1)|(@2)|(@3)|(@H)|(@Q)|(@B)\b*)?(\z|(0*\*)\b*)?(\.\z|\*\b*)?[lL]?[feEgG])",
      R"(%\b*[-+0 ]*((@1)|(@2)|(@3)|(@H)|(@Q)|(@B)\b*)?(\z|(0*\*)\b*)?(\.\z|\*\b*)?,|(\([,;:strn]\))\b*(\z|\*\b*)?(\$S\b*)?[lL]?[feEgG])",
      R"(%\b*(\z|\*\b*)?(\$S\b*)?[hlzZI]?b)",
      R"(%\b*(\z|\*\b*)?(\$S\b*)?[hlzZI]?B)",
      R"(%\b*(\z|\*\b*)?((\!ob)|(\!ol)\b*)?(\$S\b*)?[hlI]?y)",
      R"(%\b*-?\b*(\z|\*\b*)?(\.(\z|\*)\b*)?c)",
      R"(%\b*-?\b*(\z|\*\b*)?(\.(\z|\*)\b*)?(\$B|C\b*)?[qQ]?s)",
      R"(%\b*-?\b*(\z|\*\b*)?(\.(\z|\*)\b*)?,|(\([,;:strn]\))\b*(\z|\*\b*)?(\$S\b*)?(\$B|C\b*)?[qQ]?s)",
      R"(%\b*\{\b*[a-zA-Z0-9_]+\b*\}\b*-?\b*(\z|\*\b*)?(\.(\z|\*)\b*)?[qQ]?s)",
      R"(%\b*\{\b*[a-zA-Z0-9_]+\b*\}\b*-?\b*(\z|\*\b*)?(\.(\z|\*)\b*)?,|(\([,;:strn]\))\b*(\z|\*\b*)?(\$S\b*)?[qQ]?s)",
  };
  return kPatterns;
}

// Same layout as the write table, with its own kind numbering.
const std::vector<std::string>& ReadPatterns() {
  static const std::vector<std::string> kPatterns = {
      R"([^%]+|(%%))",
      R"(%\b*(\*\b*)?((@1)|(@2)|(@3)|(@H)|(@Q)|(@B)\b*)?(\z|#\b*)?[lhbI]?[dioux])",
      R"(%\b*(\*\b*)?((@1)|(@2)|(@3)|(@H)|(@Q)|(@B)\b*)?(\z|#\b*)?,|(\([,;:strn]+\))\b*(\z|#\b*)?(\$S\b*)?[lhbI]?[dioux])",
      R"(%\b*(\*\b*)?((@1)|(@2)|(@3)|(@H)|(@Q)|(@B)\b*)?(\z|#\b*)?[lL]?[feEgG])",
      R"(%\b*(\*\b*)?((@1)|(@2)|(@3)|(@H)|(@Q)|(@B)\b*)?(\z|#\b*)?,|(\([,;:strn]+\))\b*(\z|#\b*)?(\$S\b*)?[lL]?[feEgG])",
      R"(%\b*(\*\b*)?(\z|#\b*)?(\$S\b*)?[hlzZI]?b)",
      R"(%\b*(\*\b*)?(\z|#\b*)?((\!ob)|(\!ol)\b*)?(\$S\b*)?[hlI]?y)",
      R"(%\b*(\*\b*)?(\z|#\b*)?c)",
      R"(%\b*(\*\b*)?(\z|#\b*)?(\$B|C\b*)?T)",
      R"(%\b*(\*\b*)?(\z|#\b*)?(\$B|C\b*)?t)",
      R"(%\b*(\*\b*)?(\z|#\b*)?(\$B|C\b*)?s)",
      R"(%\b*(\*\b*)?(\z|#\b*)?(\$B|C\b*)?\[(\^)?[^\]]*\])",
      R"(%\b*(\*\b*)?(\z|#\b*)?,|(\([,;:strn]+\))\b*(\z|#\b*)?(\$S\b*)?(\$B|C\b*)?[qQ]?s)",
      R"(%\b*\{\b*[a-zA-Z0-9_]+\b*\}\b*(\*\b*)?(\z|#\b*)?[qQ]?s)",
      R"(%\b*\{\b*[a-zA-Z0-9_]+\b*\}\b*(\*\b*)?(\z|#\b*)?\[(\^)?[^\]]*\])",
      R"(%\b*\{\b*[a-zA-Z0-9_]+\b*\}\b*(\*\b*)?(\z|#\b*)?,|(\([,;:strn]+\))\b*(\z|#\b*)?(\$S\b*)?[qQ]?s)",
  };
  return kPatterns;
}

namespace {

// Parses the dialect into ECMAScript text element by element. An element is an
// atom with its quantifier; "|" joins the element before it with the next one.
class Translator {
 public:
  explicit Translator(std::string_view p) : p_(p) {}

  // Collects elements; runs of elements joined by '|' are gathered in choice and emitted as one
  // group, so "a|bc" becomes "(?:a|b)c". Ending right after a '|' throws.
  std::string Sequence() {
    std::string out;
    std::vector<std::string> choice;  // element texts joined by "|"
    // A ')' is left unread so the Atom that opened the group can consume it.
    while (pos_ < p_.size() && p_[pos_] != ')') {
      std::string element = Element();
      choice.push_back(element);
      if (pos_ < p_.size() && p_[pos_] == '|') {
        ++pos_;
        continue;
      }
      out += Join(choice);
      choice.clear();
    }
    if (!choice.empty()) throw std::runtime_error("dangling |");
    return out;
  }

 private:
  // A single element is returned bare; several are wrapped in a non-capturing group so the choice
  // does not spread to neighbouring text.
  static std::string Join(const std::vector<std::string>& choice) {
    if (choice.size() == 1) return choice[0];
    std::string out = "(?:";
    for (size_t i = 0; i < choice.size(); ++i) out += (i ? "|" : "") + choice[i];
    return out + ")";
  }
  // Escapes ECMAScript metacharacters so the character matches itself.
  static std::string Literal(char c) {
    static const std::string kSpecial = "\\^$.|?*+()[]{}/";
    return kSpecial.find(c) == std::string::npos ? std::string(1, c) : std::string("\\") + c;
  }

  std::string Element() {
    std::string atom = Atom();
    // The quantifier is applied to the whole translated atom, so "\z*" becomes "(?:[0-9]+)*".
    if (pos_ < p_.size() && (p_[pos_] == '*' || p_[pos_] == '+' || p_[pos_] == '?')) {
      atom = "(?:" + atom + ")" + p_[pos_++];
    }
    return atom;
  }

  std::string Atom() {
    const char c = p_[pos_++];
    if (c == '(') {
      std::string inner = Sequence();
      ++pos_;  // ")"
      return "(?:" + inner + ")";
    }
    if (c == '[') return Set();
    // "\b" becomes a blank or tab and "\z" one or more digits; any other escaped character is a
    // literal.
    if (c == '\\') {
      const char e = p_[pos_++];
      if (e == 'b') return "[ \\t]";
      if (e == 'z') return "[0-9]+";
      return Literal(e);
    }
    return Literal(c);
  }

  // Copies a bracket expression, keeping a leading '^' and backslash escapes, until the closing
  // ']', which is then skipped.
  std::string Set() {
    std::string out = "[";
    if (p_[pos_] == '^') out += p_[pos_++];
    while (p_[pos_] != ']') {
      if (p_[pos_] == '\\') {
        out += "\\";
        out += p_[pos_ + 1];
        pos_ += 2;
      } else {
        // A '[' inside the set is escaped so std::regex does not read it as the start of a nested
        // class name.
        if (p_[pos_] == '[') out += "\\";
        out += p_[pos_++];
      }
    }
    ++pos_;
    return out + "]";
  }

  std::string_view p_;
  size_t pos_ = 0;
};

}  // namespace

std::string TranslatePattern(std::string_view pattern) { return Translator(pattern).Sequence(); }

// Builds "^(?:(p0)|(p1)|...)"; translated patterns contain only non-capturing groups, so capture g
// is pattern g-1.
std::regex CompileGrammar(const std::vector<std::string>& patterns) {
  std::string text = "^(?:";
  for (size_t i = 0; i < patterns.size(); ++i) {
    text += (i ? "|(" : "(") + TranslatePattern(patterns[i]) + ")";
  }
  return std::regex(text + ")", std::regex::ECMAScript);
}

bool ReferenceMatch(const std::regex& grammar, const std::string& text, long* kind, size_t* length) {
  std::smatch m;
  // match_continuous makes the match begin at the first character of text.
  if (!std::regex_search(text, m, grammar, std::regex_constants::match_continuous)) return false;
  // Groups that matched only empty text are skipped; if every group did, the result is false.
  for (size_t g = 1; g < m.size(); ++g) {
    if (m[g].matched && m[g].length() > 0) {
      *kind = static_cast<long>(g - 1);
      *length = static_cast<size_t>(m[0].length());
      return true;
    }
  }
  return false;
}

}  // namespace grammar_reference
