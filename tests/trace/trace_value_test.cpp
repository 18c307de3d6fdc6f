/*
 * Tests DescribeTraceValue, which turns a VARIANT into value text and a data type name, and the
 * locale-independent number texts from TraceScientific and TraceDecimal. Holding builds by-value
 * VARIANTs by copying raw bytes into the value union. TraceOut… and TraceReference build
 * by-reference values, which are read only when described.
 */
#include "trace/trace_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "trace/trace_parameter.h"

namespace {

// Copies sizeof(T) bytes to the start of the value union, with the rest zeroed, so any value of up
// to 8 bytes can sit under any vt tag.
template <class T>
VARIANT Holding(VARTYPE vt, T value) {
  VARIANT v{};
  v.vt = vt;
  std::memcpy(&v.llVal, &value, sizeof value);
  return v;
}

TEST(TraceValue, EachTypeHasItsValueTextAndName) {
  CBstr text(L"a <b>");
  int dummy = 0;
  // Interface rows only need a non-null pointer, since their expected text is the fixed
  // (interface).
  auto* object = reinterpret_cast<IUnknown*>(&dummy);  // never called
  struct Row {
    int line;
    VARIANT value;
    std::wstring text;
    std::string_view type;
  };
  // Empty and null have texts but type (unknown), and VT_INT is reported as Int32. Floating values
  // keep at most 15 significant digits, so 0.1f shows its float error and 1e300 keeps an exponent.
  // A null BSTR gives empty text, and any non-zero VARIANT_BOOL, even 2, is true. VT_ERROR,
  // VT_UINT and a by-value VT_VARIANT are (unknown).
  const Row rows[] = {
      {__LINE__, Holding(VT_EMPTY, 0), L"(empty)", "(unknown)"},
      {__LINE__, Holding(VT_NULL, 0), L"(null)", "(unknown)"},
      // 16-bit values are integers, whatever the bits.
      {__LINE__, Holding<int16_t>(VT_I2, -1), L"-1", "Int16"},
      {__LINE__, Holding<int16_t>(VT_I2, 0x7FFF), L"32767", "Int16"},
      {__LINE__, Holding<int32_t>(VT_I4, std::numeric_limits<int32_t>::min()), L"-2147483648", "Int32"},
      {__LINE__, Holding<int32_t>(VT_INT, 7), L"7", "Int32"},
      // Unsigned values print unsigned, signed bytes signed.
      {__LINE__, Holding<uint32_t>(VT_UI4, 0xFFFFFFFFu), L"4294967295", "UInt32"},
      {__LINE__, Holding<int8_t>(VT_I1, -1), L"-1", "Char"},
      {__LINE__, Holding<uint8_t>(VT_UI1, 255), L"255", "Byte"},
      {__LINE__, Holding<uint16_t>(VT_UI2, 65535), L"65535", "UInt16"},
      {__LINE__, Holding<int64_t>(VT_I8, std::numeric_limits<int64_t>::min()), L"-9223372036854775808", "Int64"},
      {__LINE__, Holding<uint64_t>(VT_UI8, std::numeric_limits<uint64_t>::max()), L"18446744073709551615",
       "UInt64"},
      {__LINE__, Holding<float>(VT_R4, 0.1f), L"0.100000001490116", "Single"},
      {__LINE__, Holding<double>(VT_R8, 1.0 / 3), L"0.333333333333333", "Double"},
      {__LINE__, Holding<double>(VT_R8, 1e300), L"1e+300", "Double"},
      {__LINE__, Holding<double>(VT_R8, 2.5), L"2.5", "Double"},
      {__LINE__, Holding<BSTR>(VT_BSTR, text.Get()), L"a <b>", "String"},
      {__LINE__, Holding<BSTR>(VT_BSTR, nullptr), L"", "String"},
      {__LINE__, Holding<VARIANT_BOOL>(VT_BOOL, VARIANT_TRUE), L"true", "Boolean"},
      {__LINE__, Holding<VARIANT_BOOL>(VT_BOOL, 2), L"true", "Boolean"},
      {__LINE__, Holding<VARIANT_BOOL>(VT_BOOL, VARIANT_FALSE), L"false", "Boolean"},
      {__LINE__, Holding<IUnknown*>(VT_UNKNOWN, object), L"(interface)", "IUnknown"},
      {__LINE__, Holding<IUnknown*>(VT_DISPATCH, object), L"(interface)", "IDispatch"},
      {__LINE__, Holding(VT_ERROR, 5), L"(unknown)", "(unknown)"},
      {__LINE__, Holding(VT_UINT, 5), L"(unknown)", "(unknown)"},
      {__LINE__, Holding(VT_VARIANT, 0), L"(unknown)", "(unknown)"},  // only by reference
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const TraceValueText got = DescribeTraceValue(row.value);
    EXPECT_EQ(got.value, row.text);
    EXPECT_EQ(got.data_type, row.type);
  }
}

TEST(TraceValue, ReferencesAreReadWhenDescribed) {
  SHORT reg = 0;
  VARIANT inner{};
  const CTraceParameter reg_out = TraceOutInt16(L"val", &reg);
  const CTraceParameter variant_out = TraceReference(L"val", VT_VARIANT, &inner, TraceDirection::Out);
  // Changed after the parameter was built; -2 is what the description reads.
  reg = -2;
  EXPECT_EQ(DescribeTraceValue(reg_out.value).value, L"-2");
  EXPECT_EQ(DescribeTraceValue(reg_out.value).data_type, "Int16");
  // A VARIANT reference is described as (variant) and VARIANT, without reading its contents.
  EXPECT_EQ(DescribeTraceValue(variant_out.value).value, L"(variant)");
  EXPECT_EQ(DescribeTraceValue(variant_out.value).data_type, "VARIANT");
  // A reference with a null pointer describes as (null) instead of being read.
  const CTraceParameter dangling = TraceReference(L"val", VT_I4, nullptr, TraceDirection::Out);
  EXPECT_EQ(DescribeTraceValue(dangling.value).value, L"(null)");
}

TEST(TraceValue, NumberTextsIgnoreTheProcessLocale) {
  // Six fraction digits and a signed two-digit exponent, so 0.001234567 gives 1.234567e-03. The
  // largest uint64 is printed whole.
  EXPECT_EQ(TraceScientific(0.001234567), "1.234567e-03");
  EXPECT_EQ(TraceScientific(0), "0.000000e+00");
  EXPECT_EQ(TraceDecimal(18446744073709551615ull), "18446744073709551615");
}

}  // namespace
