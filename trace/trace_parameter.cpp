/*
 * Writes one traced parameter as a "Parameter" element through the element writer.
 * WriteTraceParameter takes the array path when the variant's type carries VT_ARRAY; otherwise
 * DescribeTraceValue supplies the value text and type name. For arrays, ArrayOf unwraps a
 * by-reference array pointer, and WriteArray writes the dimension count and sizes. Only for a
 * one-dimensional array with elements enabled in the limits does WriteElements add "Element"
 * children, read through SafeArrayPtrOfIndex and described with the element type the array itself
 * reports.
 */
#include "trace/trace_parameter.h"

#include <algorithm>
#include <string>

#include "trace/trace_element_writer.h"
#include "trace/trace_value.h"

namespace {

// Indexed by the TraceDirection value, in the enum's order: In 0, Out 1, InOut 2.
constexpr std::string_view kDirectionNames[] = {"In", "Out", "InOut"};

SAFEARRAY* ArrayOf(const VARIANT& value) {
  // A by-value array variant holds the pointer itself. A by-reference one points at the caller's
  // SAFEARRAY* variable, which is read now, so an Out array shows what the call stored there. A
  // null byref gives null, which WriteArray writes as zero dimensions.
  if ((value.vt & VT_BYREF) == 0) return value.parray;
  return value.byref ? *static_cast<SAFEARRAY* const*>(value.byref) : nullptr;
}

// The elements of a one-dimensional array from its own lower bound, at most
// `limits.max_elements`; the first element that cannot be reached ends them.
void WriteElements(CTraceElementWriter& writer, SAFEARRAY* array, VARTYPE element_type,
                   const TraceArrayLimits& limits) {
  // The first dimension's size is capped by max_elements, and a negative limit counts as 0: 100
  // elements with limit 10 give 10, while limit -3 gives none.
  const int64_t count = std::min<int64_t>(array->rgsabound[0].cElements, std::max(limits.max_elements, 0));
  const int64_t lower = array->rgsabound[0].lLbound;
  for (int64_t i = 0; i < count; ++i) {
    const LONG index = static_cast<LONG>(lower + i);
    void* element = nullptr;
    // The index is computed in 64 bits and must still fit in LONG. Near the LONG maximum it would
    // wrap, so the loop stops there, as it does when the array refuses the index.
    if (lower + i != index || FAILED(SafeArrayPtrOfIndex(array, &index, &element))) return;
    const TraceValueText text = DescribeTraceElement(element_type, element);
    writer.BeginElement("Element");
    writer.WriteAttribute("Value", text.value);
    writer.WriteAttribute("DataType", text.data_type);
    writer.EndElement();
  }
}

void WriteArray(CTraceElementWriter& writer, SAFEARRAY* array, const TraceArrayLimits& limits) {
  if (!array) {
    writer.WriteAttribute("NumDims", std::string_view("0"));
    return;
  }
  writer.WriteAttribute("NumDims", TraceDecimal(array->cDims));
  std::string sizes;
  for (USHORT d = 0; d < array->cDims; ++d) {
    if (d > 0) sizes.push_back(',');
    // One size per dimension, comma-separated: a 3 by 4 array gives "3,4".
    sizes.append(TraceDecimal(array->rgsabound[d].cElements));
  }
  writer.WriteAttribute("DimSizes", sizes);
  VARTYPE element_type = VT_EMPTY;
  // Without a readable element type, NumDims and DimSizes are already written and the element ends
  // without DataType or children.
  if (FAILED(SafeArrayGetVartype(array, &element_type))) return;
  writer.WriteAttribute("DataType", TraceArrayTypeName(element_type));
  if (array->cDims == 1 && limits.elements) WriteElements(writer, array, element_type, limits);
}

}  // namespace

void WriteTraceParameter(CTraceElementWriter& writer, const CTraceParameter& parameter,
                         const TraceArrayLimits& limits) {
  writer.BeginElement("Parameter");
  // A null name is written as an empty attribute.
  writer.WriteAttribute("Name", std::wstring_view(parameter.name ? parameter.name : L""));
  writer.WriteAttribute("Direction", kDirectionNames[static_cast<size_t>(parameter.direction)]);
  if ((parameter.value.vt & VT_ARRAY) != 0) {
    WriteArray(writer, ArrayOf(parameter.value), limits);
  } else {
    const TraceValueText text = DescribeTraceValue(parameter.value);
    writer.WriteAttribute("Value", text.value);
    writer.WriteAttribute("DataType", text.data_type);
  }
  writer.EndElement();
}
