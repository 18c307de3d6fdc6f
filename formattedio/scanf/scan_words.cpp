// Read conversions of enumeration words (%{Name}s, %{Name}[...]) and of
// separated lists of strings and of enumeration words.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "formattedio/scanf/read_arguments.h"
#include "formattedio/scanf/scan_handlers.h"
#include "formattedio/scanf/scan_token.h"
#include "platform/text_encoding.h"
#include "platform/white_space.h"

namespace CFormattedIo {
namespace {

// Picks the element type of a list: ScanStringListArg picks kChars, kBstr or kCString from the "$"
// letter, and ScanEnumListArg picks kVariantBool or kLong. The form decides which branch of
// WordListStore::Store runs and which vector Finish turns into a SAFEARRAY.
enum class WordForm { kChars, kBstr, kCString, kVariantBool, kLong };

bool IsVariantBool(const ReadSpecifier& spec) { return NamesVariantBool(spec.enum_name); }

// The flags of the quote letters before "s".
ULONG QuoteFlags(const ReadSpecifier& spec) {
  // "Q" keeps only what stands inside quotes and drops the quotes themselves, "q" keeps the quotes
  // too, and any other letter reads the bytes as they come.
  if (spec.quote == 'Q') return ULONG{kTokenQuoted} | kTokenDropQuotes;
  return spec.quote == 'q' ? ULONG{kTokenQuoted} : ULONG{0};
}

// Parses into a local first, so *value is written only when ParseEnum succeeds; a refused word
// leaves the caller's variable unchanged.
HRESULT ParseWord(IEnumFormatter* enums, const std::wstring& name, std::wstring_view word, LONG* value) {
  LONG parsed = 0;
  RETURN_IF_FAILED(enums->ParseEnum(name, word, &parsed));
  *value = parsed;
  return S_OK;
}

HRESULT StoreEnumWord(ReadCall& call, const ReadSpecifier& spec, const std::wstring& name, std::wstring_view word) {
  // The destination pointer is taken from the arguments only after the word has been read. A
  // VARIANT_BOOL goes through a LONG and is then narrowed.
  if (IsVariantBool(spec)) {
    auto* destination = call.args.NextPointer<VARIANT_BOOL>();
    if (!destination) return E_INVALIDARG;
    LONG value = 0;
    RETURN_IF_FAILED(ParseWord(call.enums, name, word, &value));
    *destination = static_cast<VARIANT_BOOL>(value);
    return S_OK;
  }
  auto* destination = call.args.NextPointer<LONG>();
  if (!destination) return E_INVALIDARG;
  return ParseWord(call.enums, name, word, destination);
}

// One enumeration word, no longer than the enumeration's longest word.
HRESULT ScanEnumWord(ReadCall& call, const ReadSpecifier& spec, const StopSet& stops, ULONG flags) {
  if (!call.enums) return E_INVALIDARG;
  RETURN_IF_FAILED(CheckHashCount(spec));
  const std::wstring name = NarrowToWide(spec.enum_name);
  // A quoted word may carry its two quote bytes beyond the longest word: a longest word of 5 with
  // "q" gives max_len 7. A negative length counts as 0, and max_len 0 reads nothing.
  const LONG quote_room = (flags & kTokenQuoted) ? 2 : 0;
  const LONG max_len = std::max<LONG>(call.enums->GetMaxEnumLength(name), 0) + quote_room;
  std::wstring word;
  // When suppressed the sink is empty, so nothing is stored, outcome.stored stays 0 and no
  // argument is taken.
  const TokenSink sink = spec.suppressed ? TokenSink{} : TokenSink{nullptr, &word};
  TokenOutcome outcome;
  RETURN_IF_FAILED(ScanToken(call.in, max_len, stops, flags, sink, &outcome));
  // With no word at all the formatter's own refusal says what is wrong.
  if (max_len > 0 && outcome.consumed == 0 && !outcome.stopped) return E_UNEXPECTED;
  if (spec.count_pointer) *spec.count_pointer = outcome.stored;
  return spec.suppressed ? S_OK : StoreEnumWord(call, spec, name, word);
}

// An element as stored: trimmed when blanks separate, unquoted when asked.
std::wstring_view CleanElement(std::wstring_view element, ULONG flags) {
  // Trimming happens only when blanks separate or for enumeration lists. Quotes are dropped only
  // when both ends hold the same quote character, and the inside is trimmed again: ` "ab " `
  // becomes `ab`.
  if (flags & kTokenSkipWhite) element = TrimEnds(element, IsWhiteSpace<wchar_t>);
  if ((flags & kTokenDropQuotes) && element.size() >= 2 && element.front() == element.back() &&
      (element.front() == L'"' || element.front() == L'\'')) {
    element = TrimEnds(element.substr(1, element.size() - 2), IsWhiteSpace<wchar_t>);
  }
  return element;
}

// Stores the elements of a word list into the caller's array, or collects
// them for a new SAFEARRAY.
class WordListStore {
 public:
  WordListStore(WordForm form, const ListTarget& target, LONG width, IEnumFormatter* enums, std::wstring name)
      : form_(form), target_(target), width_(width), enums_(enums), name_(std::move(name)) {}

  // When there is neither a caller array nor a SAFEARRAY, elements are still read and counted but
  // never stored.
  bool Wanted() const { return target_.array || target_.safearray; }

  HRESULT Store(LONG index, std::wstring_view element) {
    switch (form_) {
      case WordForm::kChars:
        return StoreChars(static_cast<char**>(target_.array)[index], element);
      case WordForm::kCString:
        static_cast<std::wstring*>(target_.array)[index] = element;
        return S_OK;
      case WordForm::kBstr:
        return StoreBstr(index, element);
      case WordForm::kVariantBool:
      case WordForm::kLong:
        return StoreValue(index, element);
    }
    return E_UNEXPECTED;
  }

  // Only "$S" targets need this step. kChars and kCString never reach it, because ScanWordList
  // rejects them with a SAFEARRAY, so the last branch serves kLong.
  HRESULT Finish() {
    if (!target_.safearray) return S_OK;
    if (form_ == WordForm::kBstr) return ArrayToSafeArray(words_.data(), words_.size(), target_.safearray);
    if (form_ == WordForm::kVariantBool) return ArrayToSafeArray(bools_.data(), bools_.size(), target_.safearray);
    return ArrayToSafeArray(values_.data(), values_.size(), target_.safearray);
  }

 private:
  HRESULT StoreChars(char* destination, std::wstring_view element) const {
    if (!destination) return E_INVALIDARG;
    // Keeps at most width_ characters plus a NUL, so each caller buffer needs width + 1 bytes.
    // ScanWordList refuses a kChars list without a width unless it is suppressed.
    const std::string bytes = WideToNarrow(element.substr(0, static_cast<size_t>(width_)));
    std::memcpy(destination, bytes.data(), bytes.size());
    destination[bytes.size()] = '\0';
    return S_OK;
  }
  HRESULT StoreBstr(LONG index, std::wstring_view element) {
    if (target_.safearray) {
      words_.emplace_back(element);
      return S_OK;
    }
    // Each element of a caller array gets its own BSTR, which the caller then owns. On
    // E_OUTOFMEMORY the elements already allocated stay in the array.
    BSTR text = SysAllocStringLen(element.data(), static_cast<ULONG>(element.size()));
    if (!text) return E_OUTOFMEMORY;
    static_cast<BSTR*>(target_.array)[index] = text;
    return S_OK;
  }
  HRESULT StoreValue(LONG index, std::wstring_view element) {
    LONG value = 0;
    RETURN_IF_FAILED(ParseWord(enums_, name_, element, &value));
    const bool as_bool = form_ == WordForm::kVariantBool;
    // VARIANT_BOOL values are collected as SHORT, which kSafeArrayVt maps to VT_I2.
    if (target_.safearray && as_bool) bools_.push_back(static_cast<SHORT>(value));
    if (target_.safearray && !as_bool) values_.push_back(value);
    if (target_.array && as_bool) static_cast<VARIANT_BOOL*>(target_.array)[index] = static_cast<VARIANT_BOOL>(value);
    if (target_.array && !as_bool) static_cast<LONG*>(target_.array)[index] = value;
    return S_OK;
  }

  WordForm form_;
  ListTarget target_;
  LONG width_;
  IEnumFormatter* enums_;
  std::wstring name_;
  std::vector<std::wstring> words_;
  std::vector<SHORT> bools_;
  std::vector<LONG> values_;
};

// After a separator that is white space, more white space may follow, and a
// separator that is not: both belong to the one separation.
HRESULT SkipSeparatorWhite(ScanInput& in, std::string_view separators, bool* more) {
  char c = 0;
  // *more reports whether a non-white byte followed. If that byte is itself a separator, as in "a
  // ,b" with separators " ,", it belongs to the same separation and is consumed; any other byte is
  // pushed back to begin the next element.
  RETURN_IF_FAILED(SkipWhitespace(in, &c, more));
  if (*more && separators.find(c) == std::string_view::npos) RETURN_IF_FAILED(in.Unget());
  return S_OK;
}

HRESULT ScanWordList(ReadCall& call, const ReadSpecifier& spec, WordForm form, ULONG flags) {
  ListTarget target;
  RETURN_IF_FAILED(FetchListArgument(spec, call.args, &target));
  // Without a width the size of each char* element is unknown.
  if (form == WordForm::kChars && spec.width < 0 && !spec.suppressed) return E_UNEXPECTED;
  if (target.safearray && (form == WordForm::kChars || form == WordForm::kCString)) return E_UNEXPECTED;
  // A blank among the separators makes each element skip leading white space and be trimmed.
  if (spec.separators.find(' ') != std::string::npos) flags |= kTokenSkipWhite;
  WordListStore store(form, target, spec.width, call.enums, NarrowToWide(spec.enum_name));
  const StopSet stops = StopSet::Of(spec.separators);
  LONG n = 0;
  // A negative count means no limit, so the list ends only on a non-separator stop, the limit or
  // the end of the message.
  while ((spec.count < 0 || n < spec.count) && call.in.More()) {
    // The count is checked before a separator is taken: the last element
    // leaves the byte that ends it to the next item.
    const bool last = n + 1 == spec.count;
    const ULONG element_flags = last ? flags : flags | kTokenConsumeStop;
    std::wstring element;
    TokenOutcome outcome;
    RETURN_IF_FAILED(ScanToken(call.in, spec.width, stops, element_flags, {nullptr, &element}, &outcome));
    // Only the first element must have bytes; in "1,,2" the middle element is empty and is still
    // stored.
    if (n == 0 && outcome.consumed == 0 && !outcome.stopped) return E_UNEXPECTED;
    if (store.Wanted()) RETURN_IF_FAILED(store.Store(n, CleanElement(element, flags)));
    ++n;
    // StopSet::Of also stops on NUL, which is not in the separators, so a NUL byte ends the list.
    // So do the width limit and the end of the message.
    if (last || !outcome.stopped || spec.separators.find(outcome.last) == std::string::npos) break;
    if (IsWhiteSpace(outcome.last)) {
      bool more = false;
      RETURN_IF_FAILED(SkipSeparatorWhite(call.in, spec.separators, &more));
      if (!more) break;
    }
  }
  RETURN_IF_FAILED(store.Finish());
  // Receives the number of elements read, even when they were not stored.
  if (spec.count_pointer) *spec.count_pointer = n;
  return S_OK;
}

}  // namespace

HRESULT ScanEnumArg(ReadCall& call, const ReadSpecifier& spec) {
  // An enumeration word skips leading white space and ends at a blank or a NUL byte.
  return ScanEnumWord(call, spec, StopSet::Of(" "), kTokenSkipWhite | kTokenTerminate | QuoteFlags(spec));
}

HRESULT ScanEnumScansetArg(ReadCall& call, const ReadSpecifier& spec) {
  StopSet stops;
  RETURN_IF_FAILED(StopSet::FromScanset(spec.scanset, &stops));
  // A scanset word neither skips white space nor handles quotes.
  return ScanEnumWord(call, spec, stops, kTokenTerminate);
}

HRESULT ScanStringListArg(ReadCall& call, const ReadSpecifier& spec) {
  WordForm form = WordForm::kChars;
  if (spec.string_type == 'B') form = WordForm::kBstr;
  if (spec.string_type == 'C') form = WordForm::kCString;
  return ScanWordList(call, spec, form, QuoteFlags(spec));
}

HRESULT ScanEnumListArg(ReadCall& call, const ReadSpecifier& spec) {
  // Checked here because StoreValue calls the formatter without testing it.
  if (!call.enums) return E_INVALIDARG;
  const WordForm form = IsVariantBool(spec) ? WordForm::kVariantBool : WordForm::kLong;
  return ScanWordList(call, spec, form, kTokenSkipWhite | kTokenTerminate | kTokenDropQuotes | QuoteFlags(spec));
}

}  // namespace CFormattedIo
