#include "formattedio/format_grammar.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "formattedio/specifier_parts.h"

namespace CFormattedIo {
namespace {

using detail::NumberPart;
using detail::SpecifierParts;

// The elements a layout is built from, each with the exact extent of its
// pattern group (trailing blanks belong to the element that allows them).
enum class Step : uint8_t {
  kEnd,
  kLiteral,        // a run without "%", or "%%"
  kPercent,        // "%"
  kBlanks,         // blanks
  kFlags,          // any of "-+0 "
  kDash,           // optional "-"
  kSuppress,       // optional "*" and blanks
  kForm,           // optional "@1" "@2" "@3" "@H" "@Q" "@B" and blanks
  kWidthZeroStar,  // optional digits, or zeros and "*"; blanks
  kWidthStar,      // optional digits or "*"; blanks
  kWidthHash,      // optional digits or "#"; blanks
  kPrecision,      // optional "." with digits or "*"; blanks
  kSepOne,         // "," or "(" one separator letter ")"
  kSepMany,        // "," or "(" separator letters ")"
  kCountStar,      // optional digits or "*"; blanks
  kCountHash,      // optional digits or "#"; blanks
  kSafeArray,      // optional "$S" and blanks
  kStringType,     // optional "$B" or "$C" and blanks
  kRawOrder,       // optional "!ob" or "!ol" and blanks
  kEnumName,       // "{" blanks name blanks "}"
  kQuote,          // optional "q" or "Q"
  kSize,           // optional letter of the row's size set
  kConversion,     // one letter of the row's conversion set
  kScanset,        // "[" optional "^" anything but "]" then "]"
};

struct GrammarRow {
  std::array<Step, 16> steps;
  std::string_view sizes;
  std::string_view conversions;
};

using S = Step;

// Write kinds, in table order (kind = row).
constexpr GrammarRow kWriteRows[] = {
    {{S::kLiteral}, "", ""},
    {{S::kPercent, S::kBlanks, S::kFlags, S::kForm, S::kWidthZeroStar, S::kPrecision, S::kSize,
      S::kConversion},
     "lhbI",
     "dioux"},
    {{S::kPercent, S::kBlanks, S::kFlags, S::kForm, S::kWidthZeroStar, S::kPrecision, S::kSepOne, S::kBlanks,
      S::kCountStar, S::kSafeArray, S::kSize, S::kConversion},
     "lhbI",
     "dioux"},
    {{S::kPercent, S::kBlanks, S::kFlags, S::kForm, S::kWidthZeroStar, S::kPrecision, S::kSize,
      S::kConversion},
     "lL",
     "feEgG"},
    {{S::kPercent, S::kBlanks, S::kFlags, S::kForm, S::kWidthZeroStar, S::kPrecision, S::kSepOne, S::kBlanks,
      S::kCountStar, S::kSafeArray, S::kSize, S::kConversion},
     "lL",
     "feEgG"},
    {{S::kPercent, S::kBlanks, S::kCountStar, S::kSafeArray, S::kSize, S::kConversion}, "hlzZI", "b"},
    {{S::kPercent, S::kBlanks, S::kCountStar, S::kSafeArray, S::kSize, S::kConversion}, "hlzZI", "B"},
    {{S::kPercent, S::kBlanks, S::kCountStar, S::kRawOrder, S::kSafeArray, S::kSize, S::kConversion},
     "hlI",
     "y"},
    {{S::kPercent, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision, S::kConversion}, "", "c"},
    {{S::kPercent, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision, S::kStringType, S::kQuote,
      S::kConversion},
     "",
     "s"},
    {{S::kPercent, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision, S::kSepOne, S::kBlanks,
      S::kCountStar, S::kSafeArray, S::kStringType, S::kQuote, S::kConversion},
     "",
     "s"},
    {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision,
      S::kQuote, S::kConversion},
     "",
     "s"},
    {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kDash, S::kBlanks, S::kWidthStar, S::kPrecision,
      S::kSepOne, S::kBlanks, S::kCountStar, S::kSafeArray, S::kQuote, S::kConversion},
     "",
     "s"},
};
static_assert(std::size(kWriteRows) == kWriteKindCount);

// Read kinds, in table order (kind = row).
constexpr GrammarRow kReadRows[] = {
    {{S::kLiteral}, "", ""},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kForm, S::kWidthHash, S::kSize, S::kConversion},
     "lhbI",
     "dioux"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kForm, S::kWidthHash, S::kSepMany, S::kBlanks, S::kCountHash,
      S::kSafeArray, S::kSize, S::kConversion},
     "lhbI",
     "dioux"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kForm, S::kWidthHash, S::kSize, S::kConversion},
     "lL",
     "feEgG"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kForm, S::kWidthHash, S::kSepMany, S::kBlanks, S::kCountHash,
      S::kSafeArray, S::kSize, S::kConversion},
     "lL",
     "feEgG"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kCountHash, S::kSafeArray, S::kSize, S::kConversion},
     "hlzZI",
     "b"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kCountHash, S::kRawOrder, S::kSafeArray, S::kSize,
      S::kConversion},
     "hlI",
     "y"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kConversion}, "", "c"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kStringType, S::kConversion}, "", "T"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kStringType, S::kConversion}, "", "t"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kStringType, S::kConversion}, "", "s"},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kStringType, S::kScanset}, "", ""},
    {{S::kPercent, S::kBlanks, S::kSuppress, S::kWidthHash, S::kSepMany, S::kBlanks, S::kCountHash,
      S::kSafeArray, S::kStringType, S::kQuote, S::kConversion},
     "",
     "s"},
    {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kSuppress, S::kWidthHash, S::kQuote,
      S::kConversion},
     "",
     "s"},
    {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kSuppress, S::kWidthHash, S::kScanset}, "", ""},
    {{S::kPercent, S::kBlanks, S::kEnumName, S::kBlanks, S::kSuppress, S::kWidthHash, S::kSepMany, S::kBlanks,
      S::kCountHash, S::kSafeArray, S::kQuote, S::kConversion},
     "",
     "s"},
};
static_assert(std::size(kReadRows) == kReadKindCount);

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// The sets are a few characters long: a plain loop beats a library search.
bool InSet(std::string_view set, char c) {
  for (char member : set) {
    if (member == c) return c != '\0';
  }
  return false;
}

constexpr std::string_view kSeparatorLetters = ",;:strn";

// Walks one row's layout over the text. Every element but one is decided by
// its first character, so a single greedy pass finds the match a backtracking
// matcher would find; the exception is handled in WidthZeroStar.
// How far a row got: after[i] is the position once its first i steps
// matched. Only entries up to `steps` are ever read, so the rest may stay
// uninitialised (clearing them costs more than matching a short item).
struct Progress {
  Progress() { after[0] = 0; }
  size_t steps = 0;
  std::array<size_t, 17> after;
};

class RowMatcher {
 public:
  RowMatcher(const GrammarRow& row, std::string_view text, SpecifierParts* parts)
      : row_(row), text_(text), parts_(*parts) {}

  // The length of the match, 0 for none. Starts at step `first`, whose
  // position progress->after[first] holds, and records how far it got.
  size_t Run(size_t first, Progress* progress) {
    pos_ = progress->after[first];
    size_t i = first;
    for (; i < row_.steps.size() && row_.steps[i] != Step::kEnd; ++i) {
      if (!Apply(row_.steps[i])) break;
      progress->after[i + 1] = pos_;
    }
    progress->steps = i;
    const bool complete = i == row_.steps.size() || row_.steps[i] == Step::kEnd;
    return complete ? pos_ : 0;
  }

 private:
  char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  bool Take(char c) {
    if (Peek() != c || c == '\0') return false;
    ++pos_;
    return true;
  }
  void SkipBlanks() {
    while (IsBlank(Peek())) ++pos_;
  }
  std::string_view TakeDigits() {
    const size_t begin = pos_;
    while (IsDigit(Peek())) ++pos_;
    return text_.substr(begin, pos_ - begin);
  }
  // digits | token, then blanks; absent otherwise.
  void NumberOr(char token, NumberPart* part) {
    if (IsDigit(Peek())) {
      *part = {'d', TakeDigits()};
    } else if (Take(token)) {
      *part = {token, {}};
    } else {
      return;
    }
    SkipBlanks();
  }

  bool Apply(Step step) {
    switch (step) {
      case Step::kLiteral: return Literal();
      case Step::kPercent: return Take('%');
      case Step::kBlanks: SkipBlanks(); return true;
      case Step::kFlags: Flags(); return true;
      case Step::kDash: parts_.dash = Take('-'); return true;
      case Step::kSuppress:
        if (Take('*')) {
          parts_.suppressed = true;
          SkipBlanks();
        }
        return true;
      case Step::kForm: Pair('@', "123HQB", &parts_.form); return true;
      case Step::kWidthZeroStar: WidthZeroStar(); return true;
      case Step::kWidthStar: NumberOr('*', &parts_.width); return true;
      case Step::kWidthHash: NumberOr('#', &parts_.width); return true;
      case Step::kPrecision: Precision(); return true;
      case Step::kSepOne: return Separators(false);
      case Step::kSepMany: return Separators(true);
      case Step::kCountStar: NumberOr('*', &parts_.count); return true;
      case Step::kCountHash: NumberOr('#', &parts_.count); return true;
      case Step::kSafeArray: parts_.safearray = Pair('$', "S", nullptr); return true;
      case Step::kStringType: Pair('$', "BC", &parts_.string_type); return true;
      case Step::kRawOrder: RawOrder(); return true;
      case Step::kEnumName: return EnumName();
      case Step::kQuote: Letter("qQ", &parts_.quote); return true;
      case Step::kSize: Letter(row_.sizes, &parts_.size); return true;
      case Step::kConversion: return Letter(row_.conversions, &parts_.conversion);
      case Step::kScanset: return Scanset();
      case Step::kEnd: return true;
    }
    return false;
  }

  bool Literal() {
    if (Peek() != '%') {
      pos_ = std::min(text_.find('%', pos_), text_.size());
      return true;
    }
    if (Peek(1) != '%') return false;
    pos_ += 2;
    return true;
  }
  // The blanks between "%" and the flags are kept with them: the C library
  // reads a space there as the space flag.
  void Flags() {
    while (InSet("-+0 ", Peek())) ++pos_;
    parts_.flags = text_.substr(1, pos_ - 1);
  }
  bool Letter(std::string_view set, char* out) {
    if (!InSet(set, Peek())) return false;
    *out = text_[pos_++];
    return true;
  }
  // Optional lead character and one letter of a set, then blanks.
  bool Pair(char lead, std::string_view letters, char* out) {
    if (Peek() != lead || !InSet(letters, Peek(1))) return false;
    if (out) *out = Peek(1);
    pos_ += 2;
    SkipBlanks();
    return true;
  }
  void RawOrder() {
    if (Peek() == '!' && Peek(1) == 'o' && InSet("bl", Peek(2))) {
      parts_.raw_order = Peek(2);
      pos_ += 3;
      SkipBlanks();
    }
  }
  void Precision() {
    if (Peek() != '.') return;
    if (IsDigit(Peek(1))) {
      ++pos_;
      parts_.precision = {'d', TakeDigits()};
    } else if (Peek(1) == '*') {
      pos_ += 2;
      parts_.precision = {'*', {}};
    } else {
      return;
    }
    SkipBlanks();
  }
  // Digits, or zeros and "*", then blanks. The flags before it have taken
  // every zero; a backtracking matcher would hand the last of them back when
  // only a width can take the tab that follows ("%0\td"), so do the same.
  void WidthZeroStar() {
    if (IsDigit(Peek())) {
      const std::string_view digits = TakeDigits();
      const bool zeros = digits.find_first_not_of('0') == std::string_view::npos;
      parts_.width = zeros && Take('*') ? NumberPart{'*', {}} : NumberPart{'d', digits};
    } else if (Take('*')) {
      parts_.width = {'*', {}};
    } else if (Peek() == '\t') {
      const size_t zero = parts_.flags.find_last_of('0');
      if (zero == std::string_view::npos ||
          parts_.flags.find_first_not_of(' ', zero + 1) != std::string_view::npos) {
        return;
      }
      parts_.width = {'d', parts_.flags.substr(zero, 1)};
      parts_.flags = parts_.flags.substr(0, zero);
    } else {
      return;
    }
    SkipBlanks();
  }
  bool Separators(bool many) {
    const size_t begin = pos_;
    if (Take(',')) {
      parts_.separators = text_.substr(begin, 1);
      return true;
    }
    if (!Take('(')) return false;
    const size_t first = pos_;
    while (InSet(kSeparatorLetters, Peek()) && (many || pos_ == first)) ++pos_;
    if (pos_ == first || !Take(')')) return false;
    parts_.separators = text_.substr(first, pos_ - 1 - first);
    return true;
  }
  bool EnumName() {
    if (!Take('{')) return false;
    SkipBlanks();
    const size_t begin = pos_;
    while (IsNameChar(Peek())) ++pos_;
    if (pos_ == begin) return false;
    parts_.enum_name = text_.substr(begin, pos_ - begin);
    SkipBlanks();
    return Take('}');
  }
  bool Scanset() {
    const size_t begin = pos_;
    if (!Take('[')) return false;
    Take('^');
    while (pos_ < text_.size() && text_[pos_] != ']') ++pos_;
    if (!Take(']')) return false;
    parts_.conversion = '[';
    parts_.scanset = text_.substr(begin, pos_ - begin);
    return true;
  }

  const GrammarRow& row_;
  std::string_view text_;
  SpecifierParts& parts_;
  size_t pos_ = 0;
};

// The number of leading steps a row shares with the row before it; a row
// resumes there when the row before got that far.
constexpr size_t SharedWithPrevious(const GrammarRow* rows, size_t row) {
  if (row == 0) return 0;
  const GrammarRow& a = rows[row - 1];
  const GrammarRow& b = rows[row];
  size_t n = 0;
  for (; n < b.steps.size() && a.steps[n] == b.steps[n] && b.steps[n] != Step::kEnd; ++n) {
    if (b.steps[n] == Step::kSize && a.sizes != b.sizes) break;
    if (b.steps[n] == Step::kConversion && a.conversions != b.conversions) break;
  }
  return n;
}

template <size_t N>
constexpr std::array<uint8_t, N> SharedPrefixes(const GrammarRow (&rows)[N]) {
  std::array<uint8_t, N> shared{};
  for (size_t row = 0; row < N; ++row) shared[row] = static_cast<uint8_t>(SharedWithPrevious(rows, row));
  return shared;
}

constexpr auto kWriteShared = SharedPrefixes(kWriteRows);
constexpr auto kReadShared = SharedPrefixes(kReadRows);
static_assert(kWriteShared[2] == 6 && kWriteShared[6] == 5 && kWriteShared[12] == 8);

size_t MatchRow(const GrammarRow& row, std::string_view text, SpecifierParts* parts) {
  Progress progress;
  return RowMatcher(row, text, parts).Run(0, &progress);
}

}  // namespace

struct FormatGrammar {
  const GrammarRow* rows;
  const uint8_t* shared;  // steps each row shares with the row before it
  size_t count;
};

namespace {

// Matching only needs the parts as scratch: every row writes each element
// before it reads it, so one scratch record serves all rows without a reset.
bool MatchItem(const FormatGrammar& grammar, std::string_view text, size_t* end, FormatItem* item,
               SpecifierParts* scratch) {
  Progress progress;
  for (size_t kind = 0; kind < grammar.count; ++kind) {
    const size_t resume = std::min<size_t>(grammar.shared[kind], progress.steps);
    const size_t length = RowMatcher(grammar.rows[kind], text, scratch).Run(resume, &progress);
    if (length == 0) continue;
    if (end) *end = length;
    if (item) *item = {static_cast<LONG>(kind), text.data(), static_cast<LONG>(length)};
    return true;
  }
  return false;
}

template <class Items>
HRESULT Split(const FormatGrammar& grammar, std::string_view format, Items* items) {
  if (!items) return E_POINTER;
  SpecifierParts scratch;
  size_t pos = 0;
  while (pos < format.size()) {
    size_t end = 0;
    FormatItem item;
    if (!MatchItem(grammar, format.substr(pos), &end, &item, &scratch)) return E_UNEXPECTED;
    items->push_back(item);
    pos += end;
  }
  return S_OK;
}

}  // namespace

namespace {
constexpr FormatGrammar kWriteGrammar{kWriteRows, kWriteShared.data(), std::size(kWriteRows)};
constexpr FormatGrammar kReadGrammar{kReadRows, kReadShared.data(), std::size(kReadRows)};
}  // namespace

HRESULT GetWriteGrammar(const FormatGrammar** grammar) {
  if (!grammar) return E_POINTER;
  *grammar = &kWriteGrammar;
  return S_OK;
}

HRESULT GetReadGrammar(const FormatGrammar** grammar) {
  if (!grammar) return E_POINTER;
  *grammar = &kReadGrammar;
  return S_OK;
}

bool MatchFormatItems(const FormatGrammar& grammar, std::string_view text, size_t* end, FormatItem* item) {
  SpecifierParts scratch;
  return MatchItem(grammar, text, end, item, &scratch);
}

HRESULT SplitWriteFormat(std::string_view format, std::vector<FormatItem>* items) {
  return Split(kWriteGrammar, format, items);
}

HRESULT SplitReadFormat(std::string_view format, std::vector<FormatItem>* items) {
  return Split(kReadGrammar, format, items);
}

HRESULT SplitWriteFormat(std::string_view format, std::pmr::vector<FormatItem>* items) {
  return Split(kWriteGrammar, format, items);
}

HRESULT SplitReadFormat(std::string_view format, std::pmr::vector<FormatItem>* items) {
  return Split(kReadGrammar, format, items);
}

namespace detail {

bool ParseSpecifierParts(const FormatGrammar& grammar, LONG kind, std::string_view text,
                         SpecifierParts* parts) {
  if (kind < 0 || static_cast<size_t>(kind) >= grammar.count || !parts) return false;
  return !text.empty() && MatchRow(grammar.rows[kind], text, parts) == text.size();
}

}  // namespace detail
}  // namespace CFormattedIo
