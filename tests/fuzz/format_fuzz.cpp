// Caller formats: the split of both directions, the preparation of every item
// with "*" and "#" arguments, and the printf engine on every write item with
// an argument list made to match it: "*" values, then a scalar, a string of
// each kind, an enumeration value, or a list, block or raw argument of exactly
// its count (a heap array, or SAFEARRAYs of that size and one more), so a
// read past the caller's elements stops under AddressSanitizer.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "formattedio/format_grammar.h"
#include "formattedio/format_specifier.h"
#include "formattedio/printf/printf_engine.h"
#include "formattedio/size_families.h"
#include "platform/arg_cursor.h"
#include "platform/bstr.h"
#include "platform/variant.h"
#include "fake_enum_formatter_support.h"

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

// The "*" arguments of one item: width, precision and count in that order,
// each one taken only where the item has a "*" for it.
struct StarArgs {
  int values[3] = {0, 0, 0};
  int size = 0;
};

StarArgs MakeStars(const FormatItem& item, size_t index) {
  static constexpr int kStarValues[] = {3, -2, 7, 0, 1, 5, 2, 4};
  StarArgs stars;
  for (const NumberPart* part : {&item.parts.width, &item.parts.precision, &item.parts.count}) {
    if (part->source == '*') {
      stars.values[stars.size] = kStarValues[(index + static_cast<size_t>(stars.size)) % std::size(kStarValues)];
      ++stars.size;
    }
  }
  return stars;
}

HRESULT PrepareWithStars(const FormatItem* item, WriteSpecifier* specifier, ...) {
  va_list list;
  va_start(list, specifier);
  ArgCursor args(&list);
  const HRESULT hr = PrepareWriteSpecifier(*item, args, specifier);
  va_end(list);
  return hr;
}

// Formats the item alone: its "*" arguments, then the value.
template <class V>
void Print(const std::wstring& format, const StarArgs& stars, V value) {
  static formattedio_test::CFakeEnumFormatter enums;
  const int* s = stars.values;
  std::wstring out;
  switch (stars.size) {
    case 0: (void)FormatToString(&out, &enums, format.c_str(), value); break;
    case 1: (void)FormatToString(&out, &enums, format.c_str(), s[0], value); break;
    case 2: (void)FormatToString(&out, &enums, format.c_str(), s[0], s[1], value); break;
    default: (void)FormatToString(&out, &enums, format.c_str(), s[0], s[1], s[2], value); break;
  }
}

// Values of the elements of a list, block or raw argument.
struct SampleValue {
  template <class T>
  static T Of(size_t i) {
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(static_cast<double>(i) * 1.5 - 3.25);
    } else {
      return static_cast<T>(static_cast<LONGLONG>(i) * 37 - 50);
    }
  }
};

// Enumeration values every formatter here knows: 0 and 1 (VARIANT_BOOL: 0 and -1).
struct EnumValue {
  template <class T>
  static T Of(size_t i) {
    return static_cast<T>(i % 2 == 0 ? 0 : std::is_same_v<T, VARIANT_BOOL> ? -1 : 1);
  }
};

// Element storage of one type: exactly sized heap arrays, and how an element
// goes into a SAFEARRAY of that type.
template <class T, class Value = SampleValue>
struct Elements {
  static std::unique_ptr<T[]> Make(size_t n) {
    auto elements = std::make_unique<T[]>(n);
    for (size_t i = 0; i < n; ++i) elements[i] = Value::template Of<T>(i);
    return elements;
  }
  static void Free(T*, size_t) {}
  static void Store(void* slot, size_t i) { *static_cast<T*>(slot) = Value::template Of<T>(i); }
};

const wchar_t* WideSample(size_t i) { return i % 3 == 0 ? L"" : i % 3 == 1 ? L"it's" : L"say \"x\", y"; }

template <>
struct Elements<const char*> {
  static std::unique_ptr<const char*[]> Make(size_t n) {
    auto elements = std::make_unique<const char*[]>(n);
    for (size_t i = 0; i < n; ++i) elements[i] = i % 2 == 0 ? "a'b" : "";
    return elements;
  }
  static void Free(const char**, size_t) {}
};

template <>
struct Elements<BSTR> {
  static std::unique_ptr<BSTR[]> Make(size_t n) {
    auto elements = std::make_unique<BSTR[]>(n);
    for (size_t i = 0; i < n; ++i) elements[i] = SysAllocString(WideSample(i));
    return elements;
  }
  static void Free(BSTR* elements, size_t n) {
    for (size_t i = 0; i < n; ++i) SysFreeString(elements[i]);
  }
  static void Store(void* slot, size_t i) { *static_cast<BSTR*>(slot) = SysAllocString(WideSample(i)); }
};

template <>
struct Elements<std::wstring> {
  static std::unique_ptr<std::wstring[]> Make(size_t n) {
    auto elements = std::make_unique<std::wstring[]>(n);
    for (size_t i = 0; i < n; ++i) elements[i] = WideSample(i);
    return elements;
  }
  static void Free(std::wstring*, size_t) {}
  static void Store(void* slot, size_t i) { Elements<BSTR>::Store(slot, i); }
};

// No list, block or raw argument holds more elements than this here.
constexpr LONG kMostElements = 64;

// A list, block or raw item with an argument of exactly its count: a heap
// array, or a SAFEARRAY of that many elements and then of one more.
template <class T, class Storage = Elements<T>>
void PrintElements(const std::wstring& format, const StarArgs& stars, const WriteSpecifier& spec) {
  if (spec.count > kMostElements) return;
  const size_t n = spec.count < 0 ? 0 : static_cast<size_t>(spec.count);
  if (!spec.safearray) {
    auto elements = Storage::Make(n);
    Print(format, stars, elements.get());
    Storage::Free(elements.get(), n);
    return;
  }
  if constexpr (!std::is_same_v<T, const char*>) {
    for (const size_t size : {n, n + 1}) {
      SAFEARRAY* array = SafeArrayCreateVector(kSafeArrayVt<T>, 0, static_cast<ULONG>(size));
      for (size_t i = 0; i < size; ++i) Storage::Store(static_cast<BYTE*>(array->pvData) + i * array->cbElements, i);
      Print(format, stars, array);
      (void)SafeArrayDestroy(array);
    }
  } else {
    Print(format, stars, static_cast<SAFEARRAY*>(nullptr));
  }
}

template <class Family>
void PrintFamily(const std::wstring& format, const StarArgs& stars, const WriteSpecifier& spec) {
  Family::Visit(spec.size, [&](auto type) {
    PrintElements<typename decltype(type)::type>(format, stars, spec);
    return 0;
  });
}

void PrintStringList(const std::wstring& format, const StarArgs& stars, const WriteSpecifier& spec) {
  if (spec.string_type == 'B') return PrintElements<BSTR>(format, stars, spec);
  if (spec.string_type == 'C') return PrintElements<std::wstring>(format, stars, spec);
  PrintElements<const char*>(format, stars, spec);
}

void PrintString(const std::wstring& format, const StarArgs& stars, const WriteSpecifier& spec) {
  if (spec.string_type == 'B') {
    BSTR text = SysAllocString(L"a 'BSTR' text");
    Print(format, stars, text);
    SysFreeString(text);
  } else if (spec.string_type == 'C') {
    const std::wstring text = L"a \"wide\" string";
    Print(format, stars, &text);
  } else {
    Print(format, stars, L"text of a string");
  }
}

// Formats one item with "*" arguments and a value of the shape and type its
// conversion, size letter and count ask for.
void PrintItem(const FormatItem& item, size_t index) {
  const StarArgs stars = MakeStars(item, index);
  WriteSpecifier spec;
  if (FAILED(PrepareWithStars(&item, &spec, stars.values[0], stars.values[1], stars.values[2]))) return;
  // A caller may ask for any field width; a huge one only measures memory here.
  if (spec.width > kWidest || spec.precision > kWidest) return;
  const std::string_view text = item.Text();
  const std::wstring format(text.begin(), text.end());
  const bool is_bool = spec.enum_name == "VARIANT_BOOL";
  switch (spec.kind) {
    case kWriteInteger:
      if (spec.size == 'I') return Print(format, stars, -1234567890123LL);
      return Print(format, stars, -12345);
    case kWriteReal: return Print(format, stars, -1.25e-300);
    case kWriteChar: return Print(format, stars, 'q');
    case kWriteString: return PrintString(format, stars, spec);
    case kWriteEnum: return Print(format, stars, is_bool ? -1 : 1);
    case kWriteIntegerList: return PrintFamily<IntegerSizes>(format, stars, spec);
    case kWriteRealList: return PrintFamily<RealSizes>(format, stars, spec);
    case kWriteDefiniteBlock:
    case kWriteIndefiniteBlock: return PrintFamily<BlockSizes>(format, stars, spec);
    case kWriteRawBinary: return PrintFamily<RawSizes>(format, stars, spec);
    case kWriteStringList: return PrintStringList(format, stars, spec);
    case kWriteEnumList:
      if (is_bool) return PrintElements<VARIANT_BOOL, Elements<VARIANT_BOOL, EnumValue>>(format, stars, spec);
      return PrintElements<LONG, Elements<LONG, EnumValue>>(format, stars, spec);
    default: return Print(format, stars, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string format(data, data + size);
  std::vector<FormatItem> items;
  if (Stars(format, '*') <= kArgs && SUCCEEDED(SplitWriteFormat(format, &items))) {
    PrepareAll(&PrepareWriteSpecifier, &items, 3, -2, 7, 0, 1, 5, -1, 2, 9, 4, 3, 1, 6, 2, 8, 1);
    for (size_t i = 0; i < items.size(); ++i) PrintItem(items[i], i);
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
