// Characters, strings and enumeration command words.
#include <string>

#include "formattedio/printf/write_steps.h"
#include "platform/bstr.h"
#include "platform/text_encoding.h"

namespace CFormattedIo::detail {
namespace {

// Strings end at their first NUL, as the C strings they stand for do.
template <class Char>
std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> text) {
  // find returns npos when there is no NUL, and substr(0, npos) keeps the whole text. For example
  // "ab\0c" gives "ab" and "abc" stays "abc".
  return text.substr(0, text.find(Char{}));
}

}  // namespace

// The steps run in a fixed order: cut at the NUL, cut to precision, add quotes, then pad. So
// precision counts text bytes before quoting, while width padding applies to the quoted result.
HRESULT WriteQuotedString(WriteStage& out, const WriteSpecifier& specifier, std::string_view text) {
  text = UpToNul(text);
  // A negative precision leaves the text whole.
  if (specifier.precision >= 0 && static_cast<size_t>(specifier.precision) < text.size()) {
    text = text.substr(0, static_cast<size_t>(specifier.precision));
  }
  if (specifier.quote == 0) {
    AppendPadded(&out.Bytes(), specifier, text);
    return S_OK;
  }
  // IEEE 488.2 string data: the quote character doubled inside the text.
  const char quote = specifier.quote == 'q' ? '\'' : '"';
  // For example, with quote 'q' the text it's becomes 'it''s', which is 7 bytes. That result is
  // what AppendPadded pads to the width.
  StageBytes quoted(1, quote, out.Bytes().get_allocator());
  for (char c : text) {
    quoted.push_back(c);
    if (c == quote) quoted.push_back(c);
  }
  quoted.push_back(quote);
  AppendPadded(&out.Bytes(), specifier, quoted);
  return S_OK;
}

// The wide text is cut at its NUL before narrowing. Precision is then counted in the narrowed
// bytes, not in wide characters.
HRESULT WriteCString(WriteStage& out, const WriteSpecifier& specifier, std::wstring_view text) {
  return WriteQuotedString(out, specifier, WideToNarrow(UpToNul(text)));
}

// FormatEnum maps the enumeration name and value to a word, and any failure it returns is passed
// on. Both callers in this file check call.enums for null first.
HRESULT WriteEnumValue(WriteCall& call, const WriteSpecifier& specifier, LONG value) {
  std::wstring word;
  RETURN_IF_FAILED(call.enums->FormatEnum(NarrowToWide(specifier.enum_name), value, &word));
  return WriteCString(call.out, specifier, word);
}

HRESULT WriteCharArg(WriteCall& call, const WriteSpecifier& specifier) {
  // The character arrives as an int and keeps only its low byte.
  const char c = static_cast<char>(call.args.NextInt());
  // The character travels as a C string: a NUL would write nothing.
  if (c == '\0') return E_UNEXPECTED;
  AppendPadded(&call.out.Bytes(), specifier, std::string_view(&c, 1));
  return S_OK;
}

// Each string type takes its pointer from the cursor first, so a null argument returns
// E_INVALIDARG with that argument already consumed.
HRESULT WriteStringArg(WriteCall& call, const WriteSpecifier& specifier) {
  if (specifier.string_type == 'B') {
    const BSTR text = call.args.NextPointer<wchar_t>();
    if (!text) return E_INVALIDARG;
    return WriteCString(call.out, specifier, BstrView(text));
  }
  if (specifier.string_type == 'C') {
    const auto* text = call.args.NextPointer<const std::wstring>();
    if (!text) return E_INVALIDARG;
    return WriteCString(call.out, specifier, *text);
  }
  // With no string type letter, the argument is a NUL-terminated wide C string.
  const wchar_t* text = call.args.NextPointer<const wchar_t>();
  if (!text) return E_INVALIDARG;
  return WriteCString(call.out, specifier, text);
}

HRESULT WriteEnumArg(WriteCall& call, const WriteSpecifier& specifier) {
  if (!call.enums) return E_INVALIDARG;
  // The argument always arrives as an int. For a name that NamesVariantBool accepts, it is cut to
  // SHORT and sign-extended, so 65535 becomes -1.
  const int argument = call.args.NextInt();
  const LONG value = NamesVariantBool(specifier.enum_name) ? static_cast<SHORT>(argument) : argument;
  return WriteEnumValue(call, specifier, value);
}

}  // namespace CFormattedIo::detail
