#include "configserver/store_shape_scan.h"

#include <libxml/encoding.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ivi_config_store.h"
#include "platform/case_fold.h"

namespace {

// The file as the parser decodes it: code units of one, two or four bytes.
struct CodeUnits {
  std::string_view bytes;
  size_t width = 1;
  bool big_endian = false;

  size_t size() const { return bytes.size() / width; }
  char32_t operator[](size_t index) const {
    char32_t unit = 0;
    for (size_t byte = 0; byte < width; ++byte) {
      const size_t at = big_endian ? byte : width - 1 - byte;
      unit = unit << 8 | static_cast<unsigned char>(bytes[index * width + at]);
    }
    return unit;
  }
};

// The code units as libxml2 detects them from the first four bytes (a byte
// order mark is skipped); none for an encoding that is not accepted.
std::optional<CodeUnits> UnitsOf(std::string_view bytes) {
  if (bytes.size() < 4) return CodeUnits{bytes};
  const auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto without_mark = [&](size_t mark, size_t width, bool big_endian) {
    const bool marked = mark && (start[0] == 0xEF || start[0] == 0xFE || start[0] == 0xFF);
    return CodeUnits{bytes.substr(marked ? mark : 0), width, big_endian};
  };
  switch (xmlDetectCharEncoding(start, 4)) {
    case XML_CHAR_ENCODING_NONE: return CodeUnits{bytes};
    case XML_CHAR_ENCODING_UTF8: return without_mark(3, 1, false);
    case XML_CHAR_ENCODING_UTF16LE: return without_mark(2, 2, false);
    case XML_CHAR_ENCODING_UTF16BE: return without_mark(2, 2, true);
    default: return std::nullopt;
  }
}

bool IsBlank(char32_t unit) { return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r'; }

// The encodings accepted, by their names folded to small letters; a family
// is every name that starts with its prefix. A refusal lists the rows that
// show a name; an alias shows none.
struct AcceptedEncoding {
  std::wstring_view name;
  bool family;
  size_t width;  // of the code units the file must already be read in
  std::wstring_view shown;
};
constexpr AcceptedEncoding kAcceptedEncodings[] = {
    {L"utf-8", false, 1, L"UTF-8"},          {L"utf8", false, 1, L""},
    {L"us-ascii", false, 1, L"US-ASCII"},    {L"ascii", false, 1, L""},
    {L"iso-8859-", true, 1, L"ISO-8859-n"},  {L"windows-125", true, 1, L"windows-125n"},
    {L"utf-16", false, 2, L"UTF-16"},        {L"utf16", false, 2, L""},
};

// "(UTF-8, ... or UTF-16 are).", from the table.
std::wstring AcceptedList() {
  std::vector<std::wstring_view> shown;
  for (const AcceptedEncoding& encoding : kAcceptedEncodings) {
    if (!encoding.shown.empty()) shown.push_back(encoding.shown);
  }
  std::wstring list = L"(";
  for (size_t index = 0; index < shown.size(); ++index) {
    list += index == 0 ? L"" : index + 1 == shown.size() ? L" or " : L", ";
    list += shown[index];
  }
  return list + L" are).";
}

// The name is matched with the platform's case fold: the process's locale
// may map 'i' to a letter other than 'I'.
bool Accepted(std::wstring_view name, size_t width) {
  const std::wstring folded = FoldCase(name);
  return std::any_of(std::begin(kAcceptedEncodings), std::end(kAcceptedEncodings), [&](const AcceptedEncoding& row) {
    return row.width == width && (row.family ? folded.starts_with(row.name) : folded == row.name);
  });
}

// The encoding that the text after "encoding" at index declares; none when
// it declares none, as the parser reads it (blanks, '=', blanks, a quoted name).
std::optional<std::wstring> DeclaredAt(const CodeUnits& units, size_t index, size_t end) {
  const auto skip_blanks = [&] {
    while (index < end && IsBlank(units[index])) ++index;
  };
  skip_blanks();
  if (index == end || units[index] != '=') return std::nullopt;
  ++index;
  skip_blanks();
  if (index == end || (units[index] != '"' && units[index] != '\'')) return std::nullopt;
  const char32_t quote = units[index++];
  std::wstring name;
  for (; index < end && units[index] != quote; ++index) name.push_back(units[index] < 0x80 ? wchar_t(units[index]) : L'?');
  if (index == end) return std::nullopt;
  return name;
}

// True when the units at index spell the given ASCII text.
bool MatchesAt(const CodeUnits& units, size_t index, std::u32string_view text) {
  if (units.size() < index || units.size() - index < text.size()) return false;
  for (size_t at = 0; at < text.size(); ++at) {
    if (units[index + at] != text[at]) return false;
  }
  return true;
}

// The parser reads an encoding only from an XML declaration, which opens the
// file ("<?xml" and a blank). Every encoding named in it up to its first '>'
// must be accepted: the parser switches its decoding to the declared one.
std::wstring EncodingFault(const CodeUnits& units) {
  constexpr std::u32string_view kDeclaration = U"<?xml", kKeyword = U"encoding";
  const size_t size = units.size();
  if (!MatchesAt(units, 0, kDeclaration) || size == kDeclaration.size() || !IsBlank(units[kDeclaration.size()])) {
    return L"";
  }
  size_t end = kDeclaration.size();
  while (end < size && units[end] != '>') ++end;
  for (size_t index = kDeclaration.size(); index + kKeyword.size() <= end; ++index) {
    if (!MatchesAt(units, index, kKeyword)) continue;
    const std::optional<std::wstring> name = DeclaredAt(units, index + kKeyword.size(), end);
    if (name && !Accepted(*name, units.width)) {
      return L"its encoding \"" + *name + L"\" is not accepted " + AcceptedList();
    }
  }
  return L"";
}

// The counts so far, each an upper bound of what the parser meets.
struct ShapeCounts {
  size_t elements = 0;
  size_t namespace_declarations = 0;
  size_t line = 1;
};

// One start tag, from the unit after its '<' up to its '>' or the next '<'
// (where index is left): every '=' outside quotes counts as an attribute, and
// every "xmlns" outside quotes as a namespace declaration, since the parser
// looks a name's namespace up through every declaration in force.
std::wstring TagFault(const CodeUnits& units, size_t& index, ShapeCounts& counts) {
  constexpr std::u32string_view kDeclaration = U"xmlns";
  const size_t tag_line = counts.line;
  size_t attributes = 0;
  char32_t quote = 0;
  for (; index < units.size() && units[index] != '<'; ++index) {
    const char32_t unit = units[index];
    if (unit == '\n') ++counts.line;
    if (quote) {
      if (unit == quote) quote = 0;
    } else if (unit == '"' || unit == '\'') {
      quote = unit;
    } else if (unit == '>') {
      return L"";
    } else if (unit == '=' && ++attributes > size_t{kIviMaxStoreElementAttributes}) {
      return L"the element on line " + std::to_wstring(tag_line) + L" has more than " +
             std::to_wstring(kIviMaxStoreElementAttributes) + L" attributes.";
    } else if (MatchesAt(units, index, kDeclaration) &&
               ++counts.namespace_declarations > size_t{kIviMaxStoreNamespaceDeclarations}) {
      return L"it has more than " + std::to_wstring(kIviMaxStoreNamespaceDeclarations) +
             L" namespace declarations (the element on line " + std::to_wstring(tag_line) + L" passes the bound).";
    }
  }
  return L"";
}

std::wstring ShapeFault(const CodeUnits& units) {
  const size_t size = units.size();
  ShapeCounts counts;
  for (size_t index = 0; index < size; ++index) {
    if (units[index] == '\n') ++counts.line;
    if (units[index] != '<') continue;
    if (index + 1 < size && (units[index + 1] == '/' || units[index + 1] == '!' || units[index + 1] == '?')) continue;
    if (++counts.elements > size_t{kIviMaxStoreElements}) {
      return L"it has more than " + std::to_wstring(kIviMaxStoreElements) + L" elements.";
    }
    ++index;
    if (std::wstring fault = TagFault(units, index, counts); !fault.empty()) return fault;
    if (index < size && units[index] == '<') --index;  // the next tag starts here
  }
  return L"";
}

}  // namespace

std::wstring StoreShapeFault(std::string_view bytes) {
  const std::optional<CodeUnits> units = UnitsOf(bytes);
  if (!units) return L"its encoding is not accepted " + AcceptedList();
  std::wstring fault = EncodingFault(*units);
  return fault.empty() ? ShapeFault(*units) : fault;
}
