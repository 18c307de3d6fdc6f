// The pieces of the COM entry frame that do not depend on the class: the
// exception boundary and the out-parameter records checked by every entry.
#pragma once

#include <initializer_list>
#include <new>

#include "platform/com_types.h"
#include "platform/hresult_error.h"

// Runs body() and lets no exception out: an allocation failure becomes
// E_OUTOFMEMORY, an HResultError its HRESULT, anything else E_UNEXPECTED.
template <class Body>
HRESULT CatchAsHResult(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const HResultError& e) {
    return e.Result();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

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
