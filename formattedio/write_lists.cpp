// Lists of numbers, strings and enumeration values, element by element with
// one separator character between two elements.
#include <string>

#include "formattedio/element_source.h"
#include "formattedio/write_steps.h"
#include "platform/bstr.h"

namespace CFormattedIo::detail {
namespace {

// Compared exactly, so only this spelling selects 16-bit SHORT elements in WriteEnumListArg.
constexpr std::string_view kVariantBool = "VARIANT_BOOL";

template <class T>
HRESULT WriteNumberList(WriteCall& call, const WriteSpecifier& spec) {
  // Each element goes through the same WriteNumber as a single number, so "@" forms and C
  // conversions apply to each element.
  return WriteElements<T>(call.args, &call.out.Bytes(), spec,
                          [&](T value) { return WriteNumber<T>(call.out, spec, value); });
}

template <class T>
HRESULT WriteEnumList(WriteCall& call, const WriteSpecifier& spec) {
  // A SHORT element is widened to the LONG that WriteEnumValue takes; VARIANT_TRUE, -1, arrives as
  // LONG -1.
  return WriteElements<T>(call.args, &call.out.Bytes(), spec,
                          [&](T value) { return WriteEnumValue(call, spec, value); });
}

}  // namespace

// Size letters: 'b' bytes, 'I' 64-bit, 'h' 16-bit, and any other letter or none LONG.
HRESULT WriteIntegerListArg(WriteCall& call, const WriteSpecifier& spec) {
  switch (spec.size) {
    case 'b': return WriteNumberList<BYTE>(call, spec);
    case 'I': return WriteNumberList<LONGLONG>(call, spec);
    case 'h': return WriteNumberList<SHORT>(call, spec);
    default: return WriteNumberList<LONG>(call, spec);
  }
}

// A list of reals without "l" or "L" takes floats, unlike a single real.
HRESULT WriteRealListArg(WriteCall& call, const WriteSpecifier& spec) {
  if (spec.size == 'l' || spec.size == 'L') return WriteNumberList<double>(call, spec);
  return WriteNumberList<float>(call, spec);
}

HRESULT WriteStringListArg(WriteCall& call, const WriteSpecifier& spec) {
  // A safe-array string list is accepted only with BSTR elements; any other string type gives
  // E_UNEXPECTED before an argument is taken.
  if (spec.safearray && spec.string_type != 'B') return E_UNEXPECTED;
  StageBytes* out = &call.out.Bytes();
  if (spec.string_type == 'B') {
    return WriteElements<BSTR>(call.args, out, spec,
                               [&](BSTR text) { return WriteCString(call.out, spec, BstrView(text)); });
  }
  // 'C' elements are wide strings, written through WriteCString like BSTRs.
  if (spec.string_type == 'C') {
    return WriteElements<std::wstring>(
        call.args, out, spec, [&](const std::wstring& text) { return WriteCString(call.out, spec, text); });
  }
  // Without a string type the elements are narrow C strings, and a null element fails the list
  // with E_INVALIDARG.
  return WriteElements<const char*>(call.args, out, spec, [&](const char* text) {
    return text ? WriteQuotedString(call.out, spec, text) : E_INVALIDARG;
  });
}

HRESULT WriteEnumListArg(WriteCall& call, const WriteSpecifier& spec) {
  // Without an enumeration formatter or a name, the call fails before any argument is taken.
  if (!call.enums || spec.enum_name.empty()) return E_INVALIDARG;
  if (spec.enum_name == kVariantBool) return WriteEnumList<SHORT>(call, spec);
  return WriteEnumList<LONG>(call, spec);
}

}  // namespace CFormattedIo::detail
