// Failures inside the component and the frame of its COM methods. Readers deep
// inside a call throw StoreError; the frame turns it into its HRESULT and the
// thread's COM error information, so no exception leaves a COM method.
#pragma once

#include <exception>
#include <string>

#include "platform/bstr.h"
#include "platform/catch_as_hresult.h"
#include "platform/error_info.h"
#include "platform/unknown.h"

class StoreError : public std::exception {
 public:
  StoreError(HRESULT hr, std::wstring description) : hr_(hr), description_(std::move(description)) {}
  HRESULT Result() const { return hr_; }
  const std::wstring& Description() const { return description_; }
  const char* what() const noexcept override { return "configuration store failure"; }

 private:
  HRESULT hr_;
  std::wstring description_;
};

// Sets the thread's error information for a failure of interface iid and
// returns its HRESULT.
HRESULT ReportStoreError(REFIID iid, const StoreError& error) noexcept;

// Runs body, which returns an HRESULT; a failure it throws becomes the result:
// a StoreError with its error information, any other as the platform's
// boundary maps it.
template <class Interface, class Body>
HRESULT StoreCall(Body&& body) noexcept {
  try {
    return body();
  } catch (const StoreError& error) {
    return ReportStoreError(IidOf<Interface>(), error);
  } catch (...) {
    return CurrentExceptionAsHResult();
  }
}

// Hands a value read by a getter to its out-parameter.
void Deliver(std::wstring_view text, BSTR* out);
template <class T>
void Deliver(T value, T* out) {
  *out = value;
}
template <class I>
void Deliver(ComPtr<I> object, I** out) {
  *out = object.Detach();
}

// A getter: empties *out, then delivers what read() returns.
template <class Interface, class Out, class Read>
HRESULT StoreGet(Out* out, Read&& read) noexcept {
  if (!out) return E_POINTER;
  *out = Out{};
  return StoreCall<Interface>([&] {
    Deliver(read(), out);
    return S_OK;
  });
}
