// CTraceParameter: one parameter of a traced call. An In record holds the
// value itself; an Out or InOut record points at the caller's variable, read
// when the record's exit part is written. Strings and arrays are not copied:
// they must live until their part of the record is written (the call's own
// arguments and out-variables do).
//
// VARIANT_BOOL and SHORT are the same C++ type, so the kind is named: a 16-bit
// register value is traced with the Int16 forms, a boolean with the Bool forms.
// Enumerations are traced as Int32.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/variant.h"

class CTraceElementWriter;

enum class TraceDirection : uint8_t { In, Out, InOut };

// Made by the factories below. No member initialisers: a record's slots cost
// nothing until they are filled, as entries make records on every call.
struct CTraceParameter {
  const wchar_t* name;  // a string that outlives the record
  TraceDirection direction;
  VARIANT value;  // Out and InOut: VT_BYREF with `byref` at the caller's variable
};

// How much of a one-dimensional array is written: its elements only when
// `elements` is on, at most `max_elements` of them.
struct TraceArrayLimits {
  bool elements = false;
  int32_t max_elements = 10;
};

// Writes one "Parameter" element: "Name", "Direction", then for an array
// "NumDims", "DimSizes", "DataType" and the "Element" children, else "Value"
// and "DataType" (trace_value.h).
void WriteTraceParameter(CTraceElementWriter& writer, const CTraceParameter& parameter,
                         const TraceArrayLimits& limits);

// TraceIn<Kind>(name, value), TraceOut<Kind>(name, variable) and
// TraceInOut<Kind>(name, variable) for each kind. An array's element type is
// read from the array.
#define VQ_TRACE_PARAMETER_KINDS(X)                \
  X(Bool, VARIANT_BOOL, VT_BOOL, boolVal)          \
  X(Int16, SHORT, VT_I2, iVal)                     \
  X(Int32, LONG, VT_I4, lVal)                      \
  X(UInt32, ULONG, VT_UI4, ulVal)                  \
  X(Double, double, VT_R8, dblVal)                 \
  X(String, BSTR, VT_BSTR, bstrVal)                \
  X(Interface, IUnknown*, VT_UNKNOWN, punkVal)     \
  X(Array, SAFEARRAY*, VT_ARRAY, parray)

inline CTraceParameter TraceReference(const wchar_t* name, VARTYPE vt, void* variable, TraceDirection direction) {
  CTraceParameter parameter{name, direction, {}};
  parameter.value.vt = static_cast<VARTYPE>(vt | VT_BYREF);
  parameter.value.byref = variable;
  return parameter;
}

#define VQ_TRACE_PARAMETER_FACTORIES(Kind, Type, Vt, Field)                         \
  inline CTraceParameter TraceIn##Kind(const wchar_t* name, Type value) {           \
    CTraceParameter parameter{name, TraceDirection::In, {}};                        \
    parameter.value.vt = Vt;                                                        \
    parameter.value.Field = value;                                                  \
    return parameter;                                                               \
  }                                                                                 \
  inline CTraceParameter TraceOut##Kind(const wchar_t* name, Type* variable) {      \
    return TraceReference(name, Vt, variable, TraceDirection::Out);                 \
  }                                                                                 \
  inline CTraceParameter TraceInOut##Kind(const wchar_t* name, Type* variable) {    \
    return TraceReference(name, Vt, variable, TraceDirection::InOut);               \
  }
VQ_TRACE_PARAMETER_KINDS(VQ_TRACE_PARAMETER_FACTORIES)
#undef VQ_TRACE_PARAMETER_FACTORIES
