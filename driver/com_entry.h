// The pieces of the COM entry frame that do not depend on the class: the
// out-parameter records checked by every entry.
#pragma once

#include <initializer_list>

#include "platform/com_types.h"

// One out-parameter of an entry: its pointer, its name for message 22, and how
// the entry empties it before any work (null when it must be left alone).
struct OutParam {
  void* ptr;
  const wchar_t* name;
  void (*reset)(void*);
};

using OutParams = std::initializer_list<OutParam>;

// An out-parameter that the entry empties first (null, 0, 0.0 or false).
template <class T>
OutParam Out(T* p, const wchar_t* name = L"val") {
  return {p, name, [](void* q) { *static_cast<T*>(q) = T{}; }};
}

// An in/out parameter that is checked but keeps its value.
template <class T>
OutParam InOut(T* p, const wchar_t* name) {
  return {p, name, nullptr};
}
