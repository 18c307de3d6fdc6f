// Template members of Quobel: the property frame and its helpers.
#pragma once

#include <cmath>
#include <type_traits>

#include "formattedio/formatted_io.h"

namespace quobel_detail {

// A property value as a format argument: doubles as double, enumerations and
// VARIANT_BOOL widened to int with their sign.
template <class T>
auto FormatArgument(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(value);
  } else {
    return static_cast<int>(value);
  }
}

template <class T>
bool HoldsSameValue(const CCacheEntry<T>& entry, T value) {
  if constexpr (std::is_same_v<T, double>) {
    return entry.IsSameValue(value);
  } else {
    T held{};
    return entry.TryGetValue(&held) && held == value;
  }
}

// Pops what FormatAndCall pushed, also when an exception passes.
class PendingGuard {
 public:
  PendingGuard(CNode& node, bool reply) : node_(node), reply_(reply) {}
  ~PendingGuard() {
    try {
      node_.PopCommand();
      if (reply_) node_.PopReplyFormat();
    } catch (...) {  // the matching push happened, so the pops cannot fail
    }
  }

 private:
  CNode& node_;
  bool reply_;
};

}  // namespace quobel_detail

template <class Hook, class... Args>
HRESULT Quobel::FormatAndCall(const wchar_t* command_format, const wchar_t* reply_format, Hook&& hook,
                              Args... args) {
  std::wstring command;
  const HRESULT formatted = CFormattedIo::FormatToString(&command, this, command_format, args...);
  PushCommand(std::move(command));
  if (reply_format) PushReplyFormat(reply_format);
  quobel_detail::PendingGuard guard(*this, reply_format != nullptr);
  return SUCCEEDED(formatted) ? hook() : formatted;
}

template <class T>
HRESULT Quobel::AnswerSimulated(const CPropertyRow& row, T* val) {
  if (!GetCacheEntry<T>(row.key)->TryGetValue(val)) *val = static_cast<T>(row.simulated_default);
  return S_OK;
}

template <class T>
HRESULT Quobel::SimulatedOrQuery(T* val, T simulated) {
  if (!IsSimulating()) return QueryCommand(-2, val);
  *val = simulated;
  return S_OK;
}

template <class T>
HRESULT Quobel::GetProperty(QuobelProperty property, T* val, HRESULT (Quobel::*hook)(T*)) {
  const CPropertyRow& row = PropertyRow(property);
  const bool cached = row.uses_cache && IsCacheEnabled();
  if (property == QuobelProperty::OperatingRange) {
    // A cache-only property: nothing is formatted, sent or simulated.
    if (cached) GetCacheEntry<T>(row.key)->TryGetValue(val);
    return (this->*hook)(val);
  }
  if (cached && GetCacheEntry<T>(row.key)->TryGetValue(val)) return S_OK;
  if (row.simulates_in_entry && IsSimulating()) return AnswerSimulated(row, val);
  const HRESULT hr = FormatAndCall(row.get_command, row.reply_format, [&] { return (this->*hook)(val); });
  if (SUCCEEDED(hr) && cached) GetCacheEntry<T>(row.key)->SetValue(*val);
  return hr;
}

template <class T>
HRESULT Quobel::PutProperty(QuobelProperty property, T val, HRESULT (Quobel::*hook)(T)) {
  const CPropertyRow& row = PropertyRow(property);
  const bool cached = row.uses_cache && IsCacheEnabled();
  if (property == QuobelProperty::OperatingRange) {
    // Nothing checks the value on its way: a value outside the list is refused here.
    const LONG range = static_cast<LONG>(val);
    if (range != QuobelRangeHigh && range != QuobelRangeLow) {
      return ReportInvalidValue(GetCallContext().MethodName(), L"val", range);
    }
    if (cached) {
      CCacheEntry<T>* entry = GetCacheEntry<T>(row.key);
      if (!quobel_detail::HoldsSameValue(*entry, val)) entry->SetValue(val);
    }
    return (this->*hook)(val);
  }
  const double number = static_cast<double>(val);
  // A non-finite real never reaches the instrument or the cache, checked or not.
  if (!std::isfinite(number) || (row.ranged && IsRangeCheckEnabled() && !InRange(row, number))) {
    return ReportInvalidValue(GetCallContext().MethodName(), L"val", number);
  }
  if (cached && quobel_detail::HoldsSameValue(*GetCacheEntry<T>(row.key), val)) return S_OK;
  const auto argument = quobel_detail::FormatArgument(val);
  if (row.simulates_in_entry && IsSimulating()) {
    if (row.is_enumeration) {
      // A value without a command word is refused here as on the instrument.
      std::wstring ignored;
      RETURN_IF_FAILED(CFormattedIo::FormatToString(&ignored, this, row.put_command, argument));
    }
    GetCacheEntry<T>(row.key)->SetValue(val);
    if (property == QuobelProperty::OperatingMode) InvalidateLevels();
    return S_OK;
  }
  const HRESULT hr = FormatAndCall(row.put_command, nullptr, [&] { return (this->*hook)(val); }, argument);
  if (FAILED(hr)) return hr;
  if (cached) GetCacheEntry<T>(row.key)->SetValue(val);
  // A mode change resets the levels on the instrument.
  if (property == QuobelProperty::OperatingMode) InvalidateLevels();
  return hr;
}
