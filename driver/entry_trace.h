// The method-trace records of a COM entry. In records come from the face's own
// arguments (TRACE_IN(name) takes the parameter's name and value); Out records
// come from the entry's out-parameters, typed by the interface declaration of
// the method in the method table. This is the entry frame's use of the trace
// (trace/), and it stays in the driver: it types the records by the driver's
// method table and the entry's out-parameters (com_entry.h).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>

#include "driver/com_entry.h"
#include "driver/method_table.h"
#include "trace/trace_parameter.h"
#include "trace/trace_log.h"
#include "trace/trace_record.h"

using TraceInputs = std::initializer_list<CTraceParameter>;

// An In record of an argument, its kind by its type: enumerations and LONG as
// Int32, and a 16-bit value as its method's row says (Int16Meaning), since
// VARIANT_BOOL and SHORT are one type.
template <Int16Meaning Meaning, class T>
CTraceParameter TraceInArgument(const wchar_t* name, T value) {
  if constexpr (std::is_enum_v<T>) {
    return TraceInInt32(name, static_cast<LONG>(value));
  } else if constexpr (std::is_same_v<T, BSTR>) {
    return TraceInString(name, value);
  } else if constexpr (kIsInt16<T>) {
    static_assert(Meaning != Int16Meaning::kNone, "a 16-bit argument of a method whose row names no meaning");
    return Meaning == Int16Meaning::kBoolean ? TraceInBool(name, value) : TraceInInt16(name, value);
  } else if constexpr (std::is_same_v<T, double>) {
    return TraceInDouble(name, value);
  } else {
    static_assert(std::is_same_v<T, LONG>, "an argument type the trace does not know");
    return TraceInInt32(name, value);
  }
}

// The In record of a face's parameter, named as the parameter, in an entry
// that names its method kTracedMethod.
#define TRACE_IN(parameter) TraceInArgument<Int16MeaningOf(kTracedMethod)>(L## #parameter, parameter)

// When the record of a call begins: Initialize's once tracing starts in it.
inline CMethodTrace::Begin TraceBeginOf(MethodId id) {
  return id == MethodId::IIviDriver_Initialize ? CMethodTrace::Begin::WhenTracingStarts
                                               : CMethodTrace::Begin::AtEntry;
}

// Whether a call's record would write anything: not while the log has no
// file, unless the call is one whose record waits for tracing to start. A
// call without one still honours the log's close request at its end.
inline bool NeedsTraceRecord(const CTraceLog* log, MethodId id) {
  return log && (log->HasFile() || TraceBeginOf(id) == CMethodTrace::Begin::WhenTracingStarts);
}

// Adds an Out record per out-parameter of the entry, in order, with the type
// that the interface declares for it (a 16-bit one as the method's row says).
void AddOutRecords(CMethodTrace& trace, MethodId id, OutParams outs) noexcept;
