// The out-parameter records that every entry of the COM entry frame checks;
// the frame's exception boundary is the platform's (platform/catch_as_hresult.h).
#pragma once

#include <initializer_list>

// One out-parameter of an entry: its pointer, its name for the null-pointer
// message (MessageId::NullPointer), and how the entry empties it before any
// work (null when it must be left alone).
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
