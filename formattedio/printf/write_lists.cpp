// Lists of numbers, strings and enumeration values, element by element with
// one separator character between two elements.
#include <string>

#include "formattedio/printf/element_source.h"
#include "formattedio/printf/write_steps.h"
#include "formattedio/size_families.h"
#include "platform/bstr.h"

namespace CFormattedIo::detail {
namespace {

// Each element is written by WriteNumber with the list's one specifier, so every element gets the
// same conversion, width and precision. WriteElements takes the elements from the argument cursor
// and puts the separator between them in the output bytes.
template <class T>
HRESULT WriteNumberList(WriteCall& call, const WriteSpecifier& specifier) {
  return WriteElements<T>(call.args, &call.out.Bytes(), specifier,
                          [&](T value) { return WriteNumber<T>(call.out, specifier, value); });
}

// Each element's word comes from WriteEnumValue. A SHORT element widens to the LONG that
// WriteEnumValue takes.
template <class T>
HRESULT WriteEnumList(WriteCall& call, const WriteSpecifier& specifier) {
  return WriteElements<T>(call.args, &call.out.Bytes(), specifier,
                          [&](T value) { return WriteEnumValue(call, specifier, value); });
}

}  // namespace

// IntegerSizes::Visit turns the size letter into a type T and calls the lambda with
// type_identity<T>, so the list reads elements of that width.
HRESULT WriteIntegerListArg(WriteCall& call, const WriteSpecifier& specifier) {
  return IntegerSizes::Visit(specifier.size,
                             [&]<class T>(std::type_identity<T>) { return WriteNumberList<T>(call, specifier); });
}

// A list of reals without "l" or "L" takes floats, unlike a single real.
HRESULT WriteRealListArg(WriteCall& call, const WriteSpecifier& specifier) {
  return RealSizes::Visit(specifier.size,
                          [&]<class T>(std::type_identity<T>) { return WriteNumberList<T>(call, specifier); });
}

// A string list is written element by element in one of three ways, chosen by string_type: BSTR,
// std::wstring or narrow char pointers.
HRESULT WriteStringListArg(WriteCall& call, const WriteSpecifier& specifier) {
  // A "$S" list is accepted only for BSTR elements. Any other string type returns E_UNEXPECTED
  // before any argument is taken.
  if (specifier.safearray && specifier.string_type != 'B') return E_UNEXPECTED;
  StageBytes* out = &call.out.Bytes();
  if (specifier.string_type == 'B') {
    return WriteElements<BSTR>(call.args, out, specifier,
                               [&](BSTR text) { return WriteCString(call.out, specifier, BstrView(text)); });
  }
  // 'C' elements are std::wstring objects. They are narrowed by WriteCString the same way BSTR
  // text is.
  if (specifier.string_type == 'C') {
    return WriteElements<std::wstring>(call.args, out, specifier, [&](const std::wstring& text) {
      return WriteCString(call.out, specifier, text);
    });
  }
  // The default elements are narrow C strings, which go straight to WriteQuotedString with no
  // conversion. A null element stops the list with E_INVALIDARG.
  return WriteElements<const char*>(call.args, out, specifier, [&](const char* text) {
    return text ? WriteQuotedString(call.out, specifier, text) : E_INVALIDARG;
  });
}

HRESULT WriteEnumListArg(WriteCall& call, const WriteSpecifier& specifier) {
  // Both checks run before any argument is consumed, so a missing formatter or name leaves the
  // cursor untouched.
  if (!call.enums || specifier.enum_name.empty()) return E_INVALIDARG;
  // A name that NamesVariantBool accepts makes the elements 16-bit SHORT; every other enumeration
  // reads LONG elements.
  if (NamesVariantBool(specifier.enum_name)) return WriteEnumList<SHORT>(call, specifier);
  return WriteEnumList<LONG>(call, specifier);
}

}  // namespace CFormattedIo::detail
