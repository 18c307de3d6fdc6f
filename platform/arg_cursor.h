// The argument cursor of the format engines: reads a caller's variable argument
// list item by item, so one list serves a write format and then a read format.
//
// Default argument promotions decide the reads: integers of 32 bits and less
// (char, short, VARIANT_BOOL, int) arrive as int, 64-bit integers as long long,
// floats and doubles as double, everything else as a pointer.
//
// A variadic entry point va_copy's its list into a local and hands the local's
// address here; the cursor never owns or ends the list.
#pragma once

#include <cstdarg>
#include <cstdint>

class ArgCursor {
 public:
  explicit ArgCursor(va_list* args) : args_(args) {}

  int NextInt() { return va_arg(*args_, int); }
  long long NextInt64() { return va_arg(*args_, long long); }
  double NextDouble() { return va_arg(*args_, double); }
  template <class T>
  T* NextPointer() {
    return static_cast<T*>(va_arg(*args_, void*));
  }

 private:
  va_list* args_;
};

// Runs body(cursor) over a copy of a variadic entry point's list, so the
// entry's own list is never advanced or ended by the engines.
template <class Body>
auto WithCopiedArgs(va_list list, Body&& body) {
  va_list copy;
  va_copy(copy, list);
  ArgCursor cursor(&copy);
  auto result = body(cursor);
  va_end(copy);
  return result;
}
