/*
 * Tests how WriteTraceParameter renders a CTraceParameter as one Parameter element, comparing the
 * exact text the writer buffers. Scalars get Name, Direction, Value and DataType attributes.
 * One-dimensional arrays add nested Element lines that TraceArrayLimits governs, while other
 * arrays and null arrays show only their shape. Out and InOut parameters hold a pointer, so the
 * tests change the pointed-to value after building the parameter and expect the later value in the
 * text.
 */
#include "trace/trace_parameter.h"

#include <gtest/gtest.h>

#include <string>

#include "trace/trace_element_writer.h"

namespace {

// Writes one parameter through a fresh writer and returns what it buffered. The default limits
// {true, 10} list up to ten elements, as the settings table below shows.
std::string Written(const CTraceParameter& parameter, TraceArrayLimits limits = {true, 10}) {
  CTraceElementWriter writer;
  WriteTraceParameter(writer, parameter, limits);
  return writer.TakeBuffered();
}

// A new array of 32-bit integers; the caller owns it.
SAFEARRAY* LongVector(LONG lower_bound, std::initializer_list<LONG> values) {
  // The vector's first index is lower_bound, so values go to lower_bound, lower_bound+1, and so
  // on. A failed put is reported, but the array is still returned.
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, lower_bound, static_cast<ULONG>(values.size()));
  LONG index = lower_bound;
  for (LONG value : values) {
    EXPECT_EQ(SafeArrayPutElement(array, &index, &value), S_OK);
    ++index;
  }
  return array;
}

TEST(TraceParameter, ScalarsShowNameDirectionValueAndType) {
  double level = 0;
  EXPECT_EQ(Written(TraceInDouble(L"val", 2.5)),
            "<Parameter Name=\"val\" Direction=\"In\" Value=\"2.5\" DataType=\"Double\"/>\r\n");
  // The parameter is built while level is still 0. The expected 0.125 shows the value is read when
  // it is written, not when the parameter is made.
  const CTraceParameter out = TraceOutDouble(L"val", &level);
  level = 0.125;
  EXPECT_EQ(Written(out), "<Parameter Name=\"val\" Direction=\"Out\" Value=\"0.125\" DataType=\"Double\"/>\r\n");
  SHORT reg = 3;
  EXPECT_EQ(Written(TraceInOutInt16(L"reg", &reg)),
            "<Parameter Name=\"reg\" Direction=\"InOut\" Value=\"3\" DataType=\"Int16\"/>\r\n");
  EXPECT_EQ(Written(TraceInBool(L"on", VARIANT_TRUE)),
            "<Parameter Name=\"on\" Direction=\"In\" Value=\"true\" DataType=\"Boolean\"/>\r\n");
}

TEST(TraceParameter, AOneDimensionalArrayListsItsElementsFromItsOwnLowerBound) {
  // Lower bound 5 gives indices 5 to 7. All three values appear in order, so elements are read
  // from the array's own bound rather than from 0.
  const CSafeArray array(LongVector(5, {10, -20, 30}));
  EXPECT_EQ(Written(TraceInArray(L"data", array.Get())),
            "<Parameter Name=\"data\" Direction=\"In\" NumDims=\"1\" DimSizes=\"3\" DataType=\"Int32[]\">\r\n"
            "\t<Element Value=\"10\" DataType=\"Int32\"/>\r\n"
            "\t<Element Value=\"-20\" DataType=\"Int32\"/>\r\n"
            "\t<Element Value=\"30\" DataType=\"Int32\"/>\r\n"
            "</Parameter>\r\n");
}

TEST(TraceParameter, ArrayElementsFollowTheSettings) {
  const CSafeArray array(LongVector(-1, {1, 2, 3, 4}));
  struct Row {
    int line;
    TraceArrayLimits limits;
    int elements;
  };
  // With the flag on, limit 10 lists all 4 elements, limit 2 lists 2, and zero or negative limits
  // list none. With the flag off, none are listed even at limit 10. The shape attributes are
  // checked in every row.
  const Row rows[] = {
      {__LINE__, {true, 10}, 4},
      {__LINE__, {true, 2}, 2},
      {__LINE__, {true, 0}, 0},
      {__LINE__, {true, -5}, 0},
      {__LINE__, {false, 10}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string text = Written(TraceInArray(L"data", array.Get()), row.limits);
    size_t count = 0;
    // Counts occurrences of "<Element", restarting each search one character past the previous
    // hit.
    for (size_t at = text.find("<Element"); at != std::string::npos; at = text.find("<Element", at + 1)) ++count;
    EXPECT_EQ(count, static_cast<size_t>(row.elements));
    EXPECT_NE(text.find("NumDims=\"1\" DimSizes=\"4\" DataType=\"Int32[]\""), std::string::npos);
  }
}

TEST(TraceParameter, OtherArraysShowTheirShapeOnly) {
  // Two dimensions of 2 and 3 elements, with lower bounds 0 and 1. Only the shape is written,
  // DimSizes="2,3", with no Element lines.
  const SAFEARRAYBOUND bounds[] = {{2, 0}, {3, 1}};
  const CSafeArray matrix(SafeArrayCreate(VT_R8, 2, bounds));
  EXPECT_EQ(Written(TraceInArray(L"m", matrix.Get())),
            "<Parameter Name=\"m\" Direction=\"In\" NumDims=\"2\" DimSizes=\"2,3\" DataType=\"Double[]\"/>\r\n");
  // A null array writes NumDims="0" and no DataType.
  EXPECT_EQ(Written(TraceInArray(L"none", nullptr)), "<Parameter Name=\"none\" Direction=\"In\" NumDims=\"0\"/>\r\n");
  SAFEARRAY* later = nullptr;
  // The parameter keeps the address of later, which is still null here. The array assigned
  // afterwards is what gets written, and its string element is escaped to a&amp;b.
  const CTraceParameter out = TraceOutArray(L"names", &later);
  CSafeArray names(SafeArrayCreateVector(VT_BSTR, 0, 1));
  const LONG first = 0;
  CBstr name(L"a&b");
  ASSERT_EQ(SafeArrayPutElement(names.Get(), &first, name.Get()), S_OK);
  later = names.Get();
  EXPECT_EQ(Written(out),
            "<Parameter Name=\"names\" Direction=\"Out\" NumDims=\"1\" DimSizes=\"1\" DataType=\"String[]\">\r\n"
            "\t<Element Value=\"a&amp;b\" DataType=\"String\"/>\r\n"
            "</Parameter>\r\n");
}

}  // namespace
