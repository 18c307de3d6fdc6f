// Caller formats: the split of both directions, the preparation of every item
// with "*" and "#" arguments, and the printf engine with an argument list made
// to match each single-value write conversion.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formattedio/format_grammar.h"
#include "formattedio/format_specifier.h"
#include "formattedio/printf/printf_engine.h"
#include "platform/arg_cursor.h"

namespace {

using namespace CFormattedIo;

// Enough arguments for every "*" or "#" a format holds; formats with more are
// skipped, so the cursor never reads past the list.
constexpr int kArgs = 16;
constexpr LONG kWidest = 1 << 16;

size_t Stars(std::string_view text, char star) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), star));
}

// Prepares every item of one direction on one argument list.
template <class Specifier>
void PrepareAll(HRESULT (*prepare)(const FormatItem&, ArgCursor&, Specifier*), const std::vector<FormatItem>* items,
                ...) {
  va_list list;
  va_start(list, items);
  ArgCursor args(&list);
  for (const FormatItem& item : *items) {
    Specifier specifier;
    (void)prepare(item, args, &specifier);
  }
  va_end(list);
}

// Prepares an item that takes no argument (no "*").
HRESULT PrepareAlone(const FormatItem* item, WriteSpecifier* specifier, ...) {
  va_list list;
  va_start(list, specifier);
  ArgCursor none(&list);
  const HRESULT hr = PrepareWriteSpecifier(*item, none, specifier);
  va_end(list);
  return hr;
}

// Formats one conversion that takes a single value, with a value of the type
// its conversion and size letter ask for.
void PrintOne(const FormatItem& item) {
  const std::string_view text = item.Text();
  if (text.find('*') != std::string_view::npos) return;
  WriteSpecifier spec;
  if (FAILED(PrepareAlone(&item, &spec))) return;
  // A caller may ask for any field width; a huge one only measures memory here.
  if (spec.width > kWidest || spec.precision > kWidest) return;
  if (spec.separator != 0 || spec.count >= 0 || spec.safearray || spec.string_type != 0 || !spec.enum_name.empty()) {
    return;
  }
  const std::wstring format(text.begin(), text.end());
  std::wstring out;
  switch (spec.conversion) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (spec.size == 'I') {
        (void)FormatToString(&out, nullptr, format.c_str(), -1234567890123LL);
      } else {
        (void)FormatToString(&out, nullptr, format.c_str(), -12345);
      }
      break;
    case 'f':
    case 'e':
    case 'E':
    case 'g':
    case 'G': (void)FormatToString(&out, nullptr, format.c_str(), -1.25e-300); break;
    case 'c': (void)FormatToString(&out, nullptr, format.c_str(), 'q'); break;
    case 's': (void)FormatToString(&out, nullptr, format.c_str(), L"text of a string"); break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string format(data, data + size);
  std::vector<FormatItem> items;
  if (Stars(format, '*') <= kArgs && SUCCEEDED(SplitWriteFormat(format, &items))) {
    PrepareAll(&PrepareWriteSpecifier, &items, 3, -2, 7, 0, 1, 5, -1, 2, 9, 4, 3, 1, 6, 2, 8, 1);
    for (const FormatItem& item : items) PrintOne(item);
  }
  items.clear();
  if (Stars(format, '#') <= kArgs && SUCCEEDED(SplitReadFormat(format, &items))) {
    LONG numbers[kArgs] = {3, -1, 0, 7, 2, 5, 1, 4, 9, 6, 8, 2, 3, 1, 0, 5};
    PrepareAll(&PrepareReadSpecifier, &items, &numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4],
               &numbers[5], &numbers[6], &numbers[7], &numbers[8], &numbers[9], &numbers[10], &numbers[11],
               &numbers[12], &numbers[13], &numbers[14], &numbers[15]);
  }
  return 0;
}
