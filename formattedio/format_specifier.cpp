#include "formattedio/format_specifier.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/white_space.h"

namespace CFormattedIo {
namespace {

HRESULT ParseDigits(std::string_view digits, LONG* value) {
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return E_INVALIDARG;
  return S_OK;
}

// Every conversion the split found has its conversion letter; an item
// without one is literal text, or was not made by the split.
bool IsConversion(const FormatItem& item, LONG kind_count) {
  return item.kind > 0 && item.kind < kind_count && item.parts.conversion != 0;
}

char SeparatorChar(char letter) {
  switch (letter) {
    case 's': return ' ';
    case 't': return '\t';
    case 'r': return '\r';
    case 'n': return '\n';
    default: return letter;
  }
}

// A "*" value, or the digits, or -1 when the element is absent. *from_star
// tells whether an argument supplied it.
HRESULT ResolveStar(const NumberPart& part, ArgCursor& args, LONG* value, bool* from_star) {
  *from_star = part.source == '*';
  if (part.source == 0) {
    *value = -1;
    return S_OK;
  }
  if (*from_star) {
    *value = args.NextInt();
    return S_OK;
  }
  return ParseDigits(part.digits, value);
}

void ApplyFlags(std::string_view flags, WriteSpecifier* specifier) {
  for (char c : flags) {
    if (c == '-') specifier->left = true;
    if (c == '+') specifier->plus = true;
    if (c == ' ') specifier->space = true;
    if (c == '0') specifier->zero = true;
  }
}

HRESULT ResolveWriteNumbers(const SpecifierParts& parts, ArgCursor& args, WriteSpecifier* specifier) {
  bool star = false;
  LONG width = -1;
  RETURN_IF_FAILED(ResolveStar(parts.width, args, &width, &star));
  if (width < 0 && star) {
    specifier->left = true;
    width = width == std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::max() : -width;
  }
  specifier->width = width;
  LONG precision = -1;
  RETURN_IF_FAILED(ResolveStar(parts.precision, args, &precision, &star));
  specifier->precision = precision < 0 ? -1 : precision;
  LONG count = -1;
  RETURN_IF_FAILED(ResolveStar(parts.count, args, &count, &star));
  if (count < 0 && star) return E_INVALIDARG;
  specifier->count = count;
  return S_OK;
}

// A "#" takes its count from behind the next pointer argument.
HRESULT ResolveHash(const NumberPart& part, ArgCursor& args, LONG* value, LONG** pointer) {
  *value = -1;
  if (part.source == 'd') return ParseDigits(part.digits, value);
  if (part.source != '#') return S_OK;
  LONG* count = args.NextPointer<LONG>();
  if (!count) return E_INVALIDARG;
  // A count from the caller is never negative: refuse it here, for every "#"
  // of the specifier, rather than in each handler.
  if (*count < 0) return E_INVALIDARG;
  *pointer = count;
  *value = *count;
  return S_OK;
}

}  // namespace

HRESULT PrepareWriteSpecifier(const FormatItem& item, ArgCursor& args, WriteSpecifier* specifier) {
  if (!specifier) return E_POINTER;
  if (!IsConversion(item, kWriteKindCount)) return E_UNEXPECTED;
  const SpecifierParts& parts = item.parts;
  *specifier = WriteSpecifier{};
  specifier->kind = item.kind;
  ApplyFlags(parts.flags, specifier);
  specifier->left = specifier->left || parts.dash;
  specifier->form = parts.form;
  specifier->separator = parts.separators.empty() ? 0 : SeparatorChar(parts.separators.front());
  specifier->safearray = parts.safearray;
  specifier->string_type = parts.string_type;
  specifier->raw_order = parts.raw_order;
  specifier->quote = parts.quote;
  specifier->size = parts.size;
  specifier->conversion = parts.conversion;
  specifier->enum_name.assign(parts.enum_name);
  return ResolveWriteNumbers(parts, args, specifier);
}

HRESULT PrepareReadSpecifier(const FormatItem& item, ArgCursor& args, ReadSpecifier* specifier) {
  if (!specifier) return E_POINTER;
  if (!IsConversion(item, kReadKindCount)) return E_UNEXPECTED;
  const SpecifierParts& parts = item.parts;
  // Every field set anew, without a temporary to move from.
  specifier->kind = item.kind;
  specifier->suppressed = parts.suppressed;
  specifier->form = parts.form;
  specifier->count = -1;
  specifier->count_pointer = nullptr;
  specifier->separators.clear();
  for (char c : parts.separators) specifier->separators.push_back(SeparatorChar(c));
  specifier->safearray = parts.safearray;
  specifier->string_type = parts.string_type;
  specifier->raw_order = parts.raw_order;
  specifier->quote = parts.quote;
  specifier->size = parts.size;
  specifier->conversion = parts.conversion;
  specifier->scanset = parts.scanset;
  specifier->enum_name.assign(parts.enum_name);

  LONG width = -1;
  RETURN_IF_FAILED(ResolveHash(parts.width, args, &width, &specifier->count_pointer));
  RETURN_IF_FAILED(ResolveHash(parts.count, args, &specifier->count, &specifier->count_pointer));
  // The number after "%" of a block or raw conversion is its element count,
  // and also what the width rule reads there.
  if (item.kind == kReadBlock || item.kind == kReadRawBinary) width = specifier->count;
  specifier->width = width > 0 ? width : -1;
  return S_OK;
}

HRESULT ExtractEnumName(std::string* specifier, std::string* name) {
  if (!name) return E_INVALIDARG;
  if (!specifier) return E_POINTER;
  const size_t open = specifier->find('{');
  const size_t close = specifier->find('}');
  if (open == std::string::npos || close == std::string::npos || open > close) return S_OK;
  *name = std::string(TrimEnds(std::string_view(*specifier).substr(open + 1, close - open - 1), IsWhiteSpace<char>));
  specifier->erase(open, close - open + 1);
  return S_OK;
}

}  // namespace CFormattedIo
