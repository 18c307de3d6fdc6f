#include "formattedio/format_grammar.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/light_mutex.h"
#include "platform/text_encoding.h"
#include "platform/white_space.h"

namespace CFormattedIo {
namespace {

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
    *part = {};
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
        parts_.suppressed = Take('*');
        if (parts_.suppressed) SkipBlanks();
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
    *out = 0;
    if (!InSet(set, Peek())) return false;
    *out = text_[pos_++];
    return true;
  }
  // Optional lead character and one letter of a set, then blanks.
  bool Pair(char lead, std::string_view letters, char* out) {
    if (out) *out = 0;
    if (Peek() != lead || !InSet(letters, Peek(1))) return false;
    if (out) *out = Peek(1);
    pos_ += 2;
    SkipBlanks();
    return true;
  }
  void RawOrder() {
    parts_.raw_order = 0;
    if (Peek() == '!' && Peek(1) == 'o' && InSet("bl", Peek(2))) {
      parts_.raw_order = Peek(2);
      pos_ += 3;
      SkipBlanks();
    }
  }
  void Precision() {
    parts_.precision = {};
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
    parts_.width = {};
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
    parts_.separators = {};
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
    parts_.enum_name = {};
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
    parts_.scanset = {};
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

// The elements the steps of `row` found, from a record that the rows tried
// before it may have written too: each step sets its own elements, absent
// ones included, so only the elements of steps outside the row are stale.
SpecifierParts ElementsOf(const GrammarRow& row, const SpecifierParts& found) {
  SpecifierParts kept;
  for (Step step : row.steps) {
    switch (step) {
      case Step::kFlags: kept.flags = found.flags; break;
      case Step::kDash: kept.dash = found.dash; break;
      case Step::kSuppress: kept.suppressed = found.suppressed; break;
      case Step::kForm: kept.form = found.form; break;
      case Step::kWidthZeroStar:
      case Step::kWidthStar:
      case Step::kWidthHash: kept.width = found.width; break;
      case Step::kPrecision: kept.precision = found.precision; break;
      case Step::kSepOne:
      case Step::kSepMany: kept.separators = found.separators; break;
      case Step::kCountStar:
      case Step::kCountHash: kept.count = found.count; break;
      case Step::kSafeArray: kept.safearray = found.safearray; break;
      case Step::kStringType: kept.string_type = found.string_type; break;
      case Step::kRawOrder: kept.raw_order = found.raw_order; break;
      case Step::kEnumName: kept.enum_name = found.enum_name; break;
      case Step::kQuote: kept.quote = found.quote; break;
      case Step::kSize: kept.size = found.size; break;
      case Step::kConversion: kept.conversion = found.conversion; break;
      case Step::kScanset:
        kept.conversion = found.conversion;
        kept.scanset = found.scanset;
        break;
      case Step::kEnd:
      case Step::kLiteral:
      case Step::kPercent:
      case Step::kBlanks: break;
    }
  }
  return kept;
}

// The rows share one record of elements: a row resumes after the steps it
// shares with the row before, whose elements are already in it.
bool MatchItem(const FormatGrammar& grammar, std::string_view text, size_t* end, FormatItem* item) {
  Progress progress;
  SpecifierParts found;
  for (size_t kind = 0; kind < grammar.count; ++kind) {
    const size_t resume = std::min<size_t>(grammar.shared[kind], progress.steps);
    const GrammarRow& row = grammar.rows[kind];
    const size_t length = RowMatcher(row, text, &found).Run(resume, &progress);
    if (length == 0) continue;
    if (end) *end = length;
    if (item) *item = {static_cast<LONG>(kind), text.data(), static_cast<LONG>(length), ElementsOf(row, found)};
    return true;
  }
  return false;
}

template <class Items>
HRESULT Split(const FormatGrammar& grammar, std::string_view format, Items* items) {
  if (!items) return E_POINTER;
  size_t pos = 0;
  while (pos < format.size()) {
    size_t end = 0;
    FormatItem item;
    if (!MatchItem(grammar, format.substr(pos), &end, &item)) return E_UNEXPECTED;
    items->push_back(item);
    pos += end;
  }
  return S_OK;
}

// The parses of the last few short formats, keyed by their wide text and the
// grammar. A parse is shared, never changed, so a caller may go on using one
// that a newer format has pushed out. Shared by every thread.
class CParseMemo {
 public:
  ParsedFormatRef Find(const FormatGrammar& grammar, std::wstring_view format) {
    std::lock_guard<CLightMutex> lock(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[(last_ + i) % entries_.size()];
      if (entry.grammar == &grammar && entry.key == format) {
        last_ = (last_ + i) % entries_.size();
        return entry.parsed;
      }
    }
    return nullptr;
  }
  void Remember(const FormatGrammar& grammar, std::wstring_view format, const ParsedFormatRef& parsed) {
    if (format.size() > kLongestKept) return;
    std::lock_guard<CLightMutex> lock(mutex_);
    Entry& entry = entries_[next_];
    last_ = next_;
    next_ = (next_ + 1) % entries_.size();
    entry.grammar = &grammar;
    entry.key.assign(format);
    entry.parsed = parsed;
  }

 private:
  static constexpr size_t kLongestKept = 256;
  struct Entry {
    const FormatGrammar* grammar = nullptr;
    std::wstring key;
    ParsedFormatRef parsed;
  };
  CLightMutex mutex_;  // one atomic operation each way on the hot path
  std::array<Entry, 16> entries_;
  size_t next_ = 0;
  size_t last_ = 0;  // the entry found or kept last: a repeat looks there first
};

CParseMemo& ParseMemo() {
  static auto* memo = new CParseMemo();  // used until the process ends
  return *memo;
}

}  // namespace

bool MatchFormatItems(const FormatGrammar& grammar, std::string_view text, size_t* end, FormatItem* item) {
  return MatchItem(grammar, text, end, item);
}

HRESULT SplitFormat(const FormatGrammar& grammar, std::string_view format, std::vector<FormatItem>* items) {
  return Split(grammar, format, items);
}

HRESULT SplitFormat(const FormatGrammar& grammar, std::string_view format, std::pmr::vector<FormatItem>* items) {
  return Split(grammar, format, items);
}

HRESULT ParseFormat(const FormatGrammar& grammar, std::wstring_view format, ParsedFormatRef* parsed) {
  if (!parsed) return E_POINTER;
  ParsedFormatRef found = ParseMemo().Find(grammar, format);
  if (!found) {
    auto made = std::make_shared<ParsedFormat>();
    made->text = WideToNarrow(format);
    RETURN_IF_FAILED(Split(grammar, made->text, &made->items));
    found = std::move(made);
    ParseMemo().Remember(grammar, format, found);
  }
  *parsed = std::move(found);
  return S_OK;
}

}  // namespace CFormattedIo
