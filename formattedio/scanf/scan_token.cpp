#include "formattedio/scanf/scan_token.h"

namespace CFormattedIo {
namespace {

class TokenStore {
 public:
  TokenStore(TokenSink sink, LONG max_len, TokenOutcome* out) : sink_(sink), max_len_(max_len), out_(out) {}
  bool Room() const { return (sink_.chars || sink_.wide) && (max_len_ < 0 || out_->stored < max_len_); }
  void Put(char c) {
    if (sink_.chars) sink_.chars[out_->stored] = c;
    if (sink_.wide) sink_.wide->push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    ++out_->stored;
  }
  void Terminate() {
    if (sink_.chars) sink_.chars[out_->stored] = '\0';
  }

 private:
  TokenSink sink_;
  LONG max_len_;
  TokenOutcome* out_;
};

// Quote handling of kTokenQuoted: which bytes are stored, and the quotes that
// are open.
class QuoteTracker {
 public:
  bool Inside() const { return in_double_ || in_single_; }
  // Whether c is kept, given the quotes open before it; then tracks c.
  bool Take(char c, ULONG flags) {
    const bool toggles = (c == '"' && !in_single_) || (c == '\'' && !in_double_);
    const bool keep = toggles ? (flags & kTokenDropQuotes) == 0 : Inside();
    if (toggles && c == '"') in_double_ = !in_double_;
    if (toggles && c == '\'') in_single_ = !in_single_;
    return keep;
  }

 private:
  bool in_double_ = false;
  bool in_single_ = false;
};

// Past the limit: the rest of the token up to its stop character goes, and
// for "%s" the white space after it, so the next field starts clean.
HRESULT DiscardRest(ScanInput& in, const StopSet& stops, ULONG flags, TokenOutcome* out) {
  char c = 0;
  while (in.More()) {
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) return in.Status();
    out->last = c;
    if (stops.Stops(c)) break;
  }
  if (!in.More() || (flags & kTokenSkipWhiteAfterRest) == 0) return in.Status();
  bool found = false;
  RETURN_IF_FAILED(SkipWhitespace(in, &c, &found));
  if (found) {
    out->last = c;
    if ((flags & kTokenConsumeStop) == 0) RETURN_IF_FAILED(in.Unget());
  }
  return in.Status();
}

// The bytes a scanset accepts, read as glibc's scanf reads "[...]": a "-"
// first is a member; elsewhere, a "-" between two bytes adds the run from the
// byte before it up to, not including, the byte after it when they are in
// order, and that byte then comes in as a member of its own, so ranges chain
// ("a-c-e" is a to e); any other "-" is a member. An empty set takes nothing.
std::bitset<256> ScansetMembers(std::string_view members) {
  std::bitset<256> set;
  const auto byte = [members](size_t i) { return static_cast<unsigned char>(members[i]); };
  size_t i = 0;
  if (!members.empty() && members[0] == '-') set.set(byte(i++));
  for (; i < members.size(); ++i) {
    if (members[i] == '-' && i > 0 && i + 1 < members.size() && byte(i - 1) <= byte(i + 1)) {
      for (unsigned c = byte(i - 1); c < byte(i + 1); ++c) set.set(c);
    } else {
      set.set(byte(i));
    }
  }
  return set;
}

}  // namespace

StopSet StopSet::Only(std::string_view chars) {
  StopSet set;
  for (char c : chars) set.bits_.set(static_cast<unsigned char>(c));
  return set;
}

StopSet StopSet::Of(std::string_view chars) {
  StopSet set = Only(chars);
  set.bits_.set(0);
  return set;
}

HRESULT StopSet::FromScanset(std::string_view scanset, StopSet* out) {
  const size_t open = scanset.find('[');
  const size_t close = open == std::string_view::npos ? open : scanset.find(']', open + 1);
  if (close == std::string_view::npos) return E_INVALIDARG;
  std::string_view members = scanset.substr(open + 1, close - open - 1);
  const bool negated = !members.empty() && members.front() == '^';
  if (negated) members.remove_prefix(1);
  // glibc takes nothing from an empty set, negated or not.
  const std::bitset<256> accepted = ScansetMembers(members);
  out->bits_ = negated && !members.empty() ? accepted : ~accepted;
  out->bits_.set(0);  // a NUL byte always stops
  return S_OK;
}

HRESULT ScanToken(ScanInput& in, LONG max_len, const StopSet& stops, ULONG flags, TokenSink sink, TokenOutcome* out) {
  *out = TokenOutcome{};
  TokenStore store(sink, max_len, out);
  QuoteTracker quotes;
  enum class End { kMessage, kStop, kLimit } end = End::kMessage;
  bool started = false;
  char c = 0;
  while (max_len != 0 && in.More()) {
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) break;
    if ((flags & kTokenSkipWhite) && !started && IsWhiteSpace(c)) continue;
    started = true;
    if (!quotes.Inside() && stops.Stops(c)) {
      end = End::kStop;
      break;
    }
    const bool keep = (flags & kTokenQuoted) == 0 || quotes.Take(c, flags);
    if (keep && store.Room()) store.Put(c);
    if (++out->consumed == max_len) {
      end = End::kLimit;
      break;
    }
  }
  out->stopped = end == End::kStop;
  out->last = c;
  // A stop character that ended the message is neither stored nor given back:
  // the message is exhausted, and only the literal after the token may match it.
  const bool stop_ended_message = out->stopped && !in.More();
  if (stop_ended_message) in.KeepEndStop(c);
  if (out->stopped && !stop_ended_message && (flags & kTokenStoreStop) && store.Room()) store.Put(c);
  if (flags & kTokenTerminate) store.Terminate();
  switch (end) {
    case End::kStop:
      if (!stop_ended_message && (flags & (kTokenConsumeStop | kTokenStoreStop)) == 0) RETURN_IF_FAILED(in.Unget());
      return in.Status();
    case End::kLimit:
      return (flags & kTokenDiscardRest) ? DiscardRest(in, stops, flags, out) : in.Status();
    case End::kMessage:
      break;
  }
  return in.Status();
}

}  // namespace CFormattedIo
