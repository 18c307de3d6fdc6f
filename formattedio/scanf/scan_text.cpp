// Read conversions of literal text, characters, lines, the rest of a message,
// tokens and scansets.
#include <algorithm>

#include "formattedio/scanf/read_arguments.h"
#include "formattedio/scanf/scan_handlers.h"
#include "formattedio/scanf/scan_token.h"

namespace CFormattedIo {
namespace {

// Reads one byte that must equal `want`. Once the message has ended, only a
// token's stop character that ended it can match.
HRESULT Expect(ScanInput& in, char want) {
  if (!in.More()) return in.TakeEndStop(want) ? S_OK : E_UNEXPECTED;
  char c = 0;
  const HRESULT hr = in.Next(&c);
  if (FAILED(hr)) return hr;
  return hr != S_FALSE && c == want ? S_OK : E_UNEXPECTED;
}

// A white-space run at the end of a literal consumes one white byte at most.
HRESULT MatchTrailingWhite(ScanInput& in) {
  if (!in.More()) return S_OK;
  char c = 0;
  const HRESULT hr = in.Next(&c);
  if (FAILED(hr)) return hr;
  return hr != S_FALSE && !IsWhiteSpace(c) ? in.Unget() : S_OK;
}

// The destination of %T, %t, %s and scansets, taken from the arguments.
struct CharsDestination {
  TokenSink sink;
  BSTR* bstr = nullptr;
  std::wstring text;  // a BSTR's text until it is complete
};

HRESULT FetchCharsDestination(ArgCursor& args, const ReadSpecifier& spec, bool has_width, CharsDestination* dest) {
  if (spec.string_type == 'B') {
    dest->bstr = args.NextPointer<BSTR>();
    dest->sink.wide = &dest->text;
    return dest->bstr ? S_OK : E_INVALIDARG;
  }
  if (spec.string_type == 'C') {
    dest->sink.wide = args.NextPointer<std::wstring>();
    if (!dest->sink.wide) return E_INVALIDARG;
    dest->sink.wide->clear();
    return S_OK;
  }
  dest->sink.chars = args.NextPointer<char>();
  // A reply must never overrun a caller's array: its size has to be given.
  return dest->sink.chars && has_width ? S_OK : E_INVALIDARG;
}

// %T, %t, %s and scansets. The width (or "#" count) is the size of a character array,
// NUL included; kTokenWidthIsLimit makes a plain width the character limit.
HRESULT ScanText(ReadCall& call, const ReadSpecifier& spec, const StopSet& stops, ULONG flags, bool needs_token) {
  RETURN_IF_FAILED(CheckHashCount(spec));
  LONG* count_pointer = spec.count_pointer;
  const LONG width = count_pointer ? *count_pointer : spec.width;
  LONG max_len = -1;
  if (width >= 0) max_len = (flags & kTokenWidthIsLimit) && !count_pointer ? width : width - 1;
  CharsDestination dest;
  if (!spec.suppressed) RETURN_IF_FAILED(FetchCharsDestination(call.args, spec, width >= 0, &dest));
  if (max_len < 0 && width >= 0) dest.sink = TokenSink{};  // a "#" count of 0: the field is read, nothing stored
  TokenOutcome outcome;
  RETURN_IF_FAILED(ScanToken(call.in, max_len, stops, flags, dest.sink, &outcome));
  if (needs_token && outcome.consumed == 0 && !outcome.stopped) return E_UNEXPECTED;
  if (count_pointer) *count_pointer = outcome.stored;
  if (dest.bstr) {
    BSTR text = SysAllocStringLen(dest.text.data(), static_cast<ULONG>(dest.text.size()));
    if (!text) return E_OUTOFMEMORY;
    SysFreeString(*dest.bstr);
    *dest.bstr = text;
  }
  return S_OK;
}

// Reads up to `length` bytes and drops them.
HRESULT DiscardBytes(IIoBuffer* buffer, LONG length, LONG* got) {
  char scratch[256];
  HRESULT hr = S_MORE_DATA;
  *got = 0;
  while (*got < length && hr == S_MORE_DATA) {
    LONG n = 0;
    hr = buffer->Read(scratch, std::min<LONG>(length - *got, sizeof scratch), &n, false);
    if (FAILED(hr)) return hr;
    *got += n;
    if (n == 0) break;
  }
  return hr;
}

}  // namespace

HRESULT ScanLiteralText(ScanInput& in, std::string_view literal) {
  if (literal == "%%") literal = "%";
  size_t i = 0;
  while (i < literal.size()) {
    if (!IsWhiteSpace(literal[i])) {
      RETURN_IF_FAILED(Expect(in, literal[i++]));
      continue;
    }
    while (i < literal.size() && IsWhiteSpace(literal[i])) ++i;
    if (i == literal.size()) return MatchTrailingWhite(in);
    char c = 0;
    bool found = false;
    RETURN_IF_FAILED(SkipWhitespace(in, &c, &found));
    if (found ? c != literal[i] : !in.TakeEndStop(literal[i])) return E_UNEXPECTED;
    ++i;
  }
  return S_OK;
}

HRESULT ScanCharsArg(ReadCall& call, const ReadSpecifier& spec) {
  RETURN_IF_FAILED(CheckHashCount(spec));
  const LONG length = spec.count_pointer ? *spec.count_pointer : std::max<LONG>(spec.width, 1);
  if (length == 0) {  // a "#" count of 0 asks for nothing
    *spec.count_pointer = 0;
    return S_OK;
  }
  char* destination = nullptr;
  if (!spec.suppressed) {
    destination = call.args.NextPointer<char>();
    if (!destination) return E_INVALIDARG;
  }
  LONG got = 0;
  IIoBuffer* buffer = call.in.Buffer();
  const HRESULT hr = destination ? buffer->Read(destination, length, &got, false) : DiscardBytes(buffer, length, &got);
  if (FAILED(hr)) return hr;
  call.in.SetStatus(hr);
  if (got == 0) return E_UNEXPECTED;
  if (spec.count_pointer) *spec.count_pointer = got;
  return S_OK;
}

HRESULT ScanLineArg(ReadCall& call, const ReadSpecifier& spec) {
  return ScanText(call, spec, StopSet::Of("\n"), kTokenDiscardRest | kTokenTerminate | kTokenStoreStop, false);
}

HRESULT ScanRestOfMessageArg(ReadCall& call, const ReadSpecifier& spec) {
  return ScanText(call, spec, StopSet(), kTokenDiscardRest | kTokenTerminate, false);
}

HRESULT ScanTokenArg(ReadCall& call, const ReadSpecifier& spec) {
  const ULONG flags = kTokenSkipWhite | kTokenDiscardRest | kTokenTerminate | kTokenSkipWhiteAfterRest;
  return ScanText(call, spec, StopSet::Of(" "), flags, true);
}

HRESULT ScanScansetArg(ReadCall& call, const ReadSpecifier& spec) {
  StopSet stops;
  RETURN_IF_FAILED(StopSet::FromScanset(spec.scanset, &stops));
  return ScanText(call, spec, stops, kTokenTerminate | kTokenWidthIsLimit, true);
}

}  // namespace CFormattedIo
