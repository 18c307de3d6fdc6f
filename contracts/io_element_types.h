// The element types of the session's typed operations, and the code that
// names each where an operation takes its type as a number: the
// `element_type` of the SAFEARRAY list and block reads (IIoSession's
// ReadList, QueryList and ReadBlock). The codes are fixed by that interface;
// this table is their one home: the typed forms, the session's code checks
// and the driver's VARTYPE -> code mapping all read it.
#pragma once

#include <type_traits>

#include "platform/bstr.h"
#include "platform/com_types.h"

// The table, one row R(Name, T, Code, ...) per element type; further
// arguments are handed on to every row. The numbers, in the order of the
// typed forms: binary blocks take only these.
#define VQ_IO_NUMBER_ELEMENT_ROWS(R, ...) \
  R(Byte, BYTE, 0, __VA_ARGS__)           \
  R(Short, SHORT, 1, __VA_ARGS__)         \
  R(Long, LONG, 2, __VA_ARGS__)           \
  R(Float, float, 4, __VA_ARGS__)         \
  R(Double, double, 5, __VA_ARGS__)
// Lists take text as well.
#define VQ_IO_LIST_ELEMENT_ROWS(R, ...) VQ_IO_NUMBER_ELEMENT_ROWS(R, __VA_ARGS__) R(Bstr, BSTR, 6, __VA_ARGS__)

// The code of element type T: IoElementCode<T>::value, kIoElementCode<T>. A
// type outside the table has none.
template <class T>
struct IoElementCode;
#define VQ_IO_ELEMENT_CODE(Name, T, Code, ...) \
  template <>                                  \
  struct IoElementCode<T> : std::integral_constant<LONG, Code> {};
VQ_IO_LIST_ELEMENT_ROWS(VQ_IO_ELEMENT_CODE)
#undef VQ_IO_ELEMENT_CODE
template <class T>
inline constexpr LONG kIoElementCode = IoElementCode<T>::value;

// The rows an operation takes: binary blocks the numbers, lists text too.
enum class IoElementSet { kNumbers, kListElements };

// Calls each(std::type_identity<T>{}) for every element type T of the set, in
// table order.
template <IoElementSet kSet, class Each>
constexpr void ForEachIoElementType(Each&& each) {
#define VQ_IO_ELEMENT_EACH(Name, T, Code, ...) each(std::type_identity<T>{});
  if constexpr (kSet == IoElementSet::kNumbers) {
    VQ_IO_NUMBER_ELEMENT_ROWS(VQ_IO_ELEMENT_EACH)
  } else {
    VQ_IO_LIST_ELEMENT_ROWS(VQ_IO_ELEMENT_EACH)
  }
#undef VQ_IO_ELEMENT_EACH
}

// visit(std::type_identity<T>{}) for the element type T of the set that
// `code` names; otherwise() when it names none. (A code in two rows does not
// compile.)
template <IoElementSet kSet, class Visit, class Otherwise>
constexpr auto VisitIoElementType(LONG code, Visit&& visit, Otherwise&& otherwise) -> decltype(otherwise()) {
#define VQ_IO_ELEMENT_CASE(Name, T, Code, ...) \
  case Code: return visit(std::type_identity<T>{});
  if constexpr (kSet == IoElementSet::kNumbers) {
    switch (code) { VQ_IO_NUMBER_ELEMENT_ROWS(VQ_IO_ELEMENT_CASE) }
  } else {
    switch (code) { VQ_IO_LIST_ELEMENT_ROWS(VQ_IO_ELEMENT_CASE) }
  }
#undef VQ_IO_ELEMENT_CASE
  return otherwise();
}

// Does `code` name an element type of the set?
template <IoElementSet kSet>
constexpr bool IsIoElementCode(LONG code) {
  return VisitIoElementType<kSet>(code, [](auto) { return true; }, [] { return false; });
}
