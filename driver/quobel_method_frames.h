// Template members of Quobel: the frames of the model methods, which read the
// method's row (quobel_methods.h), and the plain query hook.
#pragma once

#include <cmath>
#include <type_traits>

template <class V>
HRESULT Quobel::RunInMethod(QuobelMethod method, const wchar_t* parameter, V value, HRESULT (Quobel::*hook)(V)) {
  const CModelMethodRow& row = ModelMethodRow(method);
  if constexpr (std::is_floating_point_v<V>) {
    // No range applies, but a non-finite real never reaches the instrument.
    if (!std::isfinite(value)) return ReportInvalidValue(GetCallContext().MethodName(), parameter, value);
  }
  const HRESULT hr = FormatAndCall(
      row.command, row.reply_format, [&] { return (this->*hook)(value); }, quobel_detail::FormatArgument(value));
  if (SUCCEEDED(hr) && row.invalidates_levels && IsCacheEnabled()) InvalidateLevels();
  return hr;
}

template <class V>
HRESULT Quobel::RunOutMethod(QuobelMethod method, V* val, HRESULT (Quobel::*hook)(V*)) {
  const CModelMethodRow& row = ModelMethodRow(method);
  return FormatAndCall(row.command, row.reply_format, [&] { return (this->*hook)(val); });
}

template <MethodId Id, class T>
HRESULT Quobel::SimulatedOrQuery(T* val, T simulated) {
  if (!IsSimulating()) return QueryMemberValue<Id>(val);
  *val = simulated;
  return S_OK;
}
