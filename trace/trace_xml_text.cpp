/*
 * Holds the UTF-8 and XML attribute text rules of the trace file. AppendUtf8 encodes one code
 * point and gives '?' for anything that is not a Unicode scalar. AppendAttributeChar adds escaping
 * on top: markup characters and TAB, LF and CR become references, and characters XML forbids
 * become '?'. WideFromUtf8 works the other way, reading each lead byte with SequenceLength and
 * replacing any malformed, overlong or non-scalar sequence with U+FFFD.
 */
#include "trace/trace_xml_text.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Scalars are the code points up to U+10FFFF outside the surrogate range.
bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// U+00E9 becomes C3 A9: 0xC0 | (0xE9 >> 6) gives 0xC3, and 0x80 | (0xE9 & 0x3F) gives 0xA9.
void AppendUtf8(std::string* out, char32_t c) {
  if (!IsScalar(c)) {
    out->push_back('?');
  } else if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view Reference(char32_t c) {
  switch (c) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    case U'"': return "&quot;";
    // Whitespace controls are written as references, because a parser would otherwise normalise
    // them to spaces inside attribute values.
    case U'\t': return "&#9;";
    case U'\n': return "&#10;";
    case U'\r': return "&#13;";
    default: return {};
  }
}

void AppendAttributeChar(std::string* out, char32_t c) {
  if (const std::string_view reference = Reference(c); !reference.empty()) {
    out->append(reference);
  } else if (IsXmlChar(c)) {
    AppendUtf8(out, c);
  } else {
    out->push_back('?');
  }
}

// The length of the sequence a lead byte starts (0 for no lead byte), and the
// payload bits of the lead byte.
int SequenceLength(uint8_t lead, char32_t* bits) {
  struct Form {
    uint8_t mask, value;
    int length;
  };
  // The masks test the prefixes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx. A continuation byte, or
  // 0xF8 and above, matches none and gives 0.
  static constexpr Form kForms[] = {{0x80, 0x00, 1}, {0xE0, 0xC0, 2}, {0xF0, 0xE0, 3}, {0xF8, 0xF0, 4}};
  for (const Form& form : kForms) {
    if ((lead & form.mask) == form.value) {
      *bits = lead & static_cast<uint8_t>(~form.mask);
      return form.length;
    }
  }
  return 0;
}

}  // namespace

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendXmlAttributeText(std::string* out, std::wstring_view text) {
  for (const wchar_t c : text) AppendAttributeChar(out, static_cast<char32_t>(c));
}

void AppendXmlAttributeText(std::string* out, std::string_view text) {
  // Each byte is taken as the code point of its value, so 0xE9 becomes U+00E9.
  for (const char c : text) AppendAttributeChar(out, static_cast<uint8_t>(c));
}

std::string Utf8FromWide(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t c : text) AppendUtf8(&out, static_cast<char32_t>(c));
  return out;
}

std::wstring WideFromUtf8(std::string_view bytes) {
  // The smallest value each length may encode, so an overlong form such as C0 80 for NUL is
  // rejected.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  std::wstring out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c = 0;
    const int length = SequenceLength(static_cast<uint8_t>(bytes[i]), &c);
    int taken = 1;
    // Continuation bytes are taken only while the sequence and the input last. A truncated
    // sequence consumes just the bytes it had, so the next lead byte is read afresh.
    while (length > 1 && taken < length && i + taken < bytes.size() &&
           (static_cast<uint8_t>(bytes[i + taken]) & 0xC0) == 0x80) {
      c = (c << 6) | (static_cast<uint8_t>(bytes[i + taken]) & 0x3F);
      ++taken;
    }
    // A stray continuation byte (length 0), a short sequence or a value out of range each yields
    // one U+FFFD for the bytes consumed.
    const bool whole = length > 0 && taken == length && c >= kSmallest[length] && IsScalar(c);
    out.push_back(static_cast<wchar_t>(whole ? c : kReplacement));
    i += static_cast<size_t>(taken);
  }
  return out;
}
