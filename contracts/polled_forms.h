// The shape shared by the form tables of the session interfaces, and the
// element types of the typed families.
//
// A polled family is an operation whose plain name is its NoPoll form followed
// by the instrument status poll. Its forms are tabled once, by a macro
// Forms(F, Name) that expands F(Name, Params, Args, PollWhen) per form:
//   Name      the operation name handed in (the family, or family##NoPoll)
//   Params    the parenthesised parameter list
//   Args      the same parameters as a parenthesised argument list, for forwarding
//   PollWhen  an expression over the parameters: does the polling form poll?
// A family table is X(Family, Forms). The interfaces (IIoSession, ILowLevelIo)
// write every form out, one line each, so that a search finds it; the tables
// generate the bodies: the generic polling forms (poll_rule.h), the session's
// forwards to its cores and the test doubles.
//
// The two agree or the build fails. Every generated body overrides (or
// defines out of its class) a written declaration, so a table form that is not
// declared with exactly its parameters does not compile. A form an interface
// declares that no table lists stays pure virtual, so every session class
// that is made is abstract and does not compile either; one that a class
// declares has no body and does not link.
//
// In a virtual table a family holds every polling form, then every NoPoll
// form, each in table order.
#pragma once

#include "contracts/io_element_types.h"

// The element types of the typed families, the numbers of the element-type
// table in its order; X(Name, T, ...) receives any further arguments given here.
#define VQ_IO_ELEMENT_TYPE_OF_ROW(Name, T, Code, X, ...) X(Name, T __VA_OPT__(, ) __VA_ARGS__)
#define VQ_IO_ELEMENT_TYPES(X, ...) VQ_IO_NUMBER_ELEMENT_ROWS(VQ_IO_ELEMENT_TYPE_OF_ROW, X __VA_OPT__(, ) __VA_ARGS__)
