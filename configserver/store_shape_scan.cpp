#include "configserver/store_shape_scan.h"

#include <libxml/encoding.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "ivi_config_store.h"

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

bool Accepted(std::string name, size_t width) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  if (width == 2) return name == "UTF-16" || name == "UTF16";
  return name == "UTF-8" || name == "UTF8" || name == "US-ASCII" || name == "ASCII" || name.starts_with("ISO-8859-") ||
         name.starts_with("WINDOWS-125");
}

// The encoding that the text after "encoding" at index declares; none when
// it declares none, as the parser reads it (blanks, '=', blanks, a quoted name).
std::optional<std::string> DeclaredAt(const CodeUnits& units, size_t index, size_t end) {
  const auto skip_blanks = [&] {
    while (index < end && IsBlank(units[index])) ++index;
  };
  skip_blanks();
  if (index == end || units[index] != '=') return std::nullopt;
  ++index;
  skip_blanks();
  if (index == end || (units[index] != '"' && units[index] != '\'')) return std::nullopt;
  const char32_t quote = units[index++];
  std::string name;
  for (; index < end && units[index] != quote; ++index) name.push_back(units[index] < 0x80 ? char(units[index]) : '?');
  if (index == end) return std::nullopt;
  return name;
}

// Every encoding named before the first '>', where the XML declaration ends,
// must be accepted: the parser switches its decoding to the declared one.
std::wstring EncodingFault(const CodeUnits& units) {
  constexpr std::u32string_view kKeyword = U"encoding";
  const size_t size = units.size();
  size_t end = 0;
  while (end < size && units[end] != '>') ++end;
  for (size_t index = 0; index + kKeyword.size() <= end; ++index) {
    size_t matched = 0;
    while (matched < kKeyword.size() && units[index + matched] == kKeyword[matched]) ++matched;
    if (matched < kKeyword.size()) continue;
    const std::optional<std::string> name = DeclaredAt(units, index + matched, end);
    if (name && !Accepted(*name, units.width)) {
      return L"its encoding \"" + std::wstring(name->begin(), name->end()) +
             L"\" is not accepted (UTF-8, US-ASCII, ISO-8859-n, windows-125n or UTF-16 are).";
    }
  }
  return L"";
}

std::wstring ShapeFault(const CodeUnits& units) {
  const size_t size = units.size();
  size_t elements = 0;
  size_t line = 1;
  for (size_t index = 0; index < size; ++index) {
    if (units[index] == '\n') ++line;
    if (units[index] != '<') continue;
    if (index + 1 < size && (units[index + 1] == '/' || units[index + 1] == '!' || units[index + 1] == '?')) continue;
    if (++elements > size_t{kIviMaxStoreElements}) {
      return L"it has more than " + std::to_wstring(kIviMaxStoreElements) + L" elements.";
    }
    const size_t tag_line = line;
    size_t attributes = 0;
    char32_t quote = 0;
    for (++index; index < size && units[index] != '<'; ++index) {
      const char32_t unit = units[index];
      if (unit == '\n') ++line;
      if (quote) {
        if (unit == quote) quote = 0;
      } else if (unit == '"' || unit == '\'') {
        quote = unit;
      } else if (unit == '>') {
        break;
      } else if (unit == '=' && ++attributes > size_t{kIviMaxStoreElementAttributes}) {
        return L"the element on line " + std::to_wstring(tag_line) + L" has more than " +
               std::to_wstring(kIviMaxStoreElementAttributes) + L" attributes.";
      }
    }
    if (index < size && units[index] == '<') --index;  // the next tag starts here
  }
  return L"";
}

}  // namespace

std::wstring StoreShapeFault(std::string_view bytes) {
  const std::optional<CodeUnits> units = UnitsOf(bytes);
  if (!units) return L"its encoding is not accepted (UTF-8, US-ASCII, ISO-8859-n, windows-125n or UTF-16 are).";
  std::wstring fault = EncodingFault(*units);
  return fault.empty() ? ShapeFault(*units) : fault;
}
