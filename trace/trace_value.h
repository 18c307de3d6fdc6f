// How the method trace shows a value: its "Value" text and its "DataType"
// name, by VARIANT type.
#pragma once

#include <string>
#include <string_view>

#include "platform/variant.h"

struct TraceValueText {
  std::wstring value;
  std::string_view data_type;
};

// A VARIANT, by value or by reference (VT_BYREF: `byref` points at the
// value). Integers print in decimal with their sign or without (Int16, Int32,
// Char signed; Byte, UInt16, UInt32 unsigned), reals as "%.15g", booleans
// "true" or "false", strings as they are; interfaces "(interface)", a variant
// by reference "(variant)", an empty one "(empty)", a null one "(null)"; any
// other type "(unknown)" of the type "(unknown)". Arrays are not read here.
TraceValueText DescribeTraceValue(const VARIANT& value);

// One element of an array of `element_type`, at `element`.
TraceValueText DescribeTraceElement(VARTYPE element_type, const void* element);

// The name of an array of `element_type` ("Int16[]"); "(unknown)" for a type
// that has none.
std::string_view TraceArrayTypeName(VARTYPE element_type);

// Number texts of the trace, the same in every process locale.
std::string TraceDecimal(uint64_t value);
std::string TraceScientific(double value);  // as "%e"
