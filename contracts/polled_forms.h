// The shape shared by the form lists of the session interfaces, and the
// element types of the typed families.
//
// A polled family is an operation whose plain name is its NoPoll form followed
// by the instrument status poll. Its forms are listed once, by a macro
// Forms(F, Name) that expands F(Name, Params, Args, PollWhen) per form:
//   Name      the operation name handed in (the family, or family##NoPoll)
//   Params    the parenthesised parameter list
//   Args      the same parameters as a parenthesised argument list, for forwarding
//   PollWhen  an expression over the parameters: does the polling form poll?
// A family table is X(Family, Forms). Declarations, the generic polling forms
// (poll_rule.h), implementations and test fakes all expand these lists, so a
// signature is written exactly once.
//
// In a virtual table a family holds every polling form, then every NoPoll
// form, each in list order.
#pragma once

#include "platform/com_types.h"

// The element types of the typed families, always in this order; X(Name, T, ...)
// receives any further arguments given here.
#define VQ_IO_ELEMENT_TYPES(X, ...)          \
  X(Byte, BYTE __VA_OPT__(, ) __VA_ARGS__)   \
  X(Short, SHORT __VA_OPT__(, ) __VA_ARGS__) \
  X(Long, LONG __VA_OPT__(, ) __VA_ARGS__)   \
  X(Float, float __VA_OPT__(, ) __VA_ARGS__) \
  X(Double, double __VA_OPT__(, ) __VA_ARGS__)

#define VQ_DECLARE_POLLED_FORM(Name, Params, Args, PollWhen) virtual HRESULT Name Params = 0;

// Declares a family in virtual-table order: its polling forms, then its NoPoll forms.
#define VQ_DECLARE_POLLED_FAMILY(Family, Forms) \
  Forms(VQ_DECLARE_POLLED_FORM, Family) Forms(VQ_DECLARE_POLLED_FORM, Family##NoPoll)
