// The shapes of every C function that reaches the driver: fetch one interface
// of the session's object, call one member, map its HRESULT, and hand the
// out-value back in its C form.
#pragma once

#include <string>
#include <string_view>

#include "ivic/c_values.h"
#include "ivic/status_map.h"
#include "ivic/string_out.h"
#include "platform/bstr.h"
#include "platform/unknown.h"
#include "vqQuobel.h"

template <class I>
using IviCFetch = ViStatus (*)(ViSession, ComPtr<I>*);

// The refusal of a null out-pointer: "Parameter <name> is VI_NULL.".
inline ViStatus IviC_NullParameter(ViSession vi, std::wstring_view name) {
  return IviC_SetErrorText(vi, VQQUOBEL_ERROR_NULL_POINTER, L"Parameter " + std::wstring(name) + L" is VI_NULL.");
}

// Calls a member that returns nothing.
template <class I, class Member, class... Args>
ViStatus IviC_CallMember(ViSession vi, IviCFetch<I> fetch, Member member, Args... args) {
  ComPtr<I> face;
  if (const ViStatus status = fetch(vi, &face)) return status;
  return IviC_StatusFromHResult(vi, (face.Get()->*member)(args...));
}

// Calls a getter of type Com and writes *value (not null), in the form of its
// C type, unless the mapped status is an error.
template <class Com, class I, class C, class Member>
ViStatus IviC_CallGetValue(ViSession vi, IviCFetch<I> fetch, Member member, C* value) {
  ComPtr<I> face;
  if (const ViStatus status = fetch(vi, &face)) return status;
  Com com{};
  const ViStatus status = IviC_StatusFromHResult(vi, (face.Get()->*member)(&com));
  if (status >= 0) *value = ToCValue<C>(com);
  return status;
}

// Calls a text getter and copies the text by the copy-out rule; returns the
// first non-zero of the mapped status and the copy's result.
template <class I, class Member>
ViStatus IviC_CallGetText(ViSession vi, IviCFetch<I> fetch, Member member, ViInt32 size, ViChar* buffer) {
  ComPtr<I> face;
  if (const ViStatus status = fetch(vi, &face)) return status;
  CBstr text;
  const HRESULT hr = (face.Get()->*member)(&text);
  const ViStatus status = IviC_StatusFromHResult(vi, hr);
  if (FAILED(hr)) return status;
  const ViInt32 copied = IviC_CopyBstrToBuffer(text.Get(), buffer, size);
  return status != 0 ? status : copied;
}
