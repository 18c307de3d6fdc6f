/*
 * Turns VARIANT values and array elements into the trace's value text and type name through
 * kTraceTypes. Each row of that table pairs a VARTYPE with its scalar name, its array name and a
 * formatter. DescribeTraceValue strips VT_BYREF and points either at the referenced data or at the
 * variant's own union, then defers to DescribeTraceElement, which finds the row and formats the
 * bytes there. Types with no row give "(unknown)". Numbers go through std::to_chars, so they do
 * not depend on the process locale.
 */
#include "trace/trace_value.h"

#include <charconv>
#include <cstring>

namespace {

using FormatFn = std::wstring (*)(const void* data);

struct TraceType {
  VARTYPE vt;
  std::string_view name;
  std::string_view array_name;
  FormatFn format;
};

constexpr std::string_view kUnknown = "(unknown)";

template <class T>
T Read(const void* data) {
  T value;
  // memcpy reads the value whatever the alignment of the element pointer.
  std::memcpy(&value, data, sizeof value);
  return value;
}

// Widening byte by byte is enough, since to_chars writes only ASCII.
std::wstring Widen(const char* begin, const char* end) { return std::wstring(begin, end); }

template <class T>
std::wstring Decimal(const void* data) {
  char text[24];
  // 24 chars hold any 64-bit integer with its sign, which needs at most 20.
  const auto result = std::to_chars(text, text + sizeof text, Read<T>(data));
  return Widen(text, result.ptr);
}

template <class T>
std::wstring Real(const void* data) {
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text, static_cast<double>(Read<T>(data)), std::chars_format::general, 15);
  return Widen(text, result.ptr);
}

std::wstring Text(const void* data) { return std::wstring(BstrView(Read<BSTR>(data))); }
// Any nonzero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
std::wstring Boolean(const void* data) { return Read<VARIANT_BOOL>(data) != 0 ? L"true" : L"false"; }
std::wstring Interface(const void*) { return L"(interface)"; }
std::wstring Variant(const void*) { return L"(variant)"; }
std::wstring Empty(const void*) { return L"(empty)"; }
std::wstring Null(const void*) { return L"(null)"; }

constexpr TraceType kTraceTypes[] = {
    {VT_EMPTY, kUnknown, kUnknown, Empty},
    {VT_NULL, kUnknown, kUnknown, Null},
    {VT_I2, "Int16", "Int16[]", Decimal<int16_t>},
    {VT_I4, "Int32", "Int32[]", Decimal<int32_t>},
    {VT_INT, "Int32", "Int32[]", Decimal<int32_t>},
    {VT_UI4, "UInt32", "UInt32[]", Decimal<uint32_t>},
    {VT_R4, "Single", "Single[]", Real<float>},
    {VT_R8, "Double", "Double[]", Real<double>},
    {VT_BSTR, "String", "String[]", Text},
    {VT_DISPATCH, "IDispatch", "IDispatch[]", Interface},
    {VT_UNKNOWN, "IUnknown", "IUnknown[]", Interface},
    {VT_BOOL, "Boolean", "Boolean[]", Boolean},
    {VT_VARIANT, "VARIANT", "VARIANT[]", Variant},
    {VT_I1, "Char", "Char[]", Decimal<int8_t>},
    {VT_UI1, "Byte", "Byte[]", Decimal<uint8_t>},
    {VT_UI2, "UInt16", "UInt16[]", Decimal<uint16_t>},
    {VT_I8, "Int64", "Int64[]", Decimal<int64_t>},
    {VT_UI8, "UInt64", "UInt64[]", Decimal<uint64_t>},
};

const TraceType* Find(VARTYPE vt) {
  // A linear scan; the first row with the type decides.
  for (const TraceType& type : kTraceTypes) {
    if (type.vt == vt) return &type;
  }
  return nullptr;
}

TraceValueText Unknown() { return {L"(unknown)", kUnknown}; }

}  // namespace

TraceValueText DescribeTraceElement(VARTYPE element_type, const void* element) {
  const TraceType* type = Find(element_type);
  if (!type) return Unknown();
  // A null element pointer keeps the type name but shows "(null)" as the value, as for a
  // by-reference variant with a null byref.
  if (!element) return {L"(null)", type->name};
  return {type->format(element), type->name};
}

TraceValueText DescribeTraceValue(const VARIANT& value) {
  const auto base = static_cast<VARTYPE>(value.vt & VT_TYPEMASK);
  const bool by_reference = (value.vt & VT_BYREF) != 0;
  // A variant holds another variant only by reference; arrays are read elsewhere.
  if ((value.vt & VT_ARRAY) != 0 || (base == VT_VARIANT && !by_reference)) return Unknown();
  // A by-value variant's data starts at the union, which llVal's address names; each formatter
  // reads only its own type's size from there.
  return DescribeTraceElement(base, by_reference ? value.byref : static_cast<const void*>(&value.llVal));
}

std::string_view TraceArrayTypeName(VARTYPE element_type) {
  const TraceType* type = Find(element_type);
  return type ? type->array_name : kUnknown;
}

std::string TraceDecimal(uint64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string TraceScientific(double value) {
  char text[40];
  // Six digits after the point, as printf's %e gives.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6);
  return std::string(text, result.ptr);
}
