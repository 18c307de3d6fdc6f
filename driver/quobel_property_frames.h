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

// The cache form of a property value and back (PropertyCacheType): a boolean
// is held as bool and answered as VARIANT_TRUE or VARIANT_FALSE.
template <class Cached, class T>
Cached ToCached(T value) {
  if constexpr (std::is_same_v<Cached, bool>) {
    return value != 0;
  } else {
    return value;
  }
}
template <class T, class Cached>
T FromCached(Cached value) {
  if constexpr (std::is_same_v<Cached, bool>) {
    return ToVariantBool(value);
  } else {
    return value;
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

// Drops what FormatAndCall pushed, also when an exception passes.
class PendingGuard {
 public:
  explicit PendingGuard(CNode& node) : node_(node), mark_(node.MarkPending()) {}
  PendingGuard(const PendingGuard&) = delete;
  PendingGuard& operator=(const PendingGuard&) = delete;
  ~PendingGuard() { node_.DropPendingTo(mark_); }

 private:
  CNode& node_;
  CNode::PendingMark mark_;
};

}  // namespace quobel_detail

template <class Hook, class... Args>
HRESULT Quobel::FormatAndCall(const wchar_t* command_format, const wchar_t* reply_format, Hook&& hook,
                              Args... args) {
  const quobel_detail::PendingGuard guard(*this);
  // The command is formatted in place: a slot of the stack keeps its storage.
  const HRESULT formatted = CFormattedIo::FormatToString(&PushCommandSlot(), this, command_format, args...);
  if (reply_format) PushReplyFormat(reply_format);
  return SUCCEEDED(formatted) ? hook() : formatted;
}

template <QuobelProperty P>
bool Quobel::ReadCached(PropertyValueType<P>* val) {
  PropertyCacheType<P> held{};
  if (!PropertyEntry<P>()->TryGetValue(&held)) return false;
  *val = quobel_detail::FromCached<PropertyValueType<P>>(held);
  return true;
}

template <QuobelProperty P>
void Quobel::WriteCached(PropertyValueType<P> val) {
  PropertyEntry<P>()->SetValue(quobel_detail::ToCached<PropertyCacheType<P>>(val));
}

template <QuobelProperty P>
bool Quobel::CachedIsSame(PropertyValueType<P> val) {
  return quobel_detail::HoldsSameValue(*PropertyEntry<P>(), quobel_detail::ToCached<PropertyCacheType<P>>(val));
}

template <QuobelProperty P>
HRESULT Quobel::AnswerSimulated(PropertyValueType<P>* val) {
  if (!ReadCached<P>(val)) *val = static_cast<PropertyValueType<P>>(PropertyRow(P).simulated_default);
  return S_OK;
}

template <MethodId Id, class T>
HRESULT Quobel::QueryMemberValue(T* val) {
  if constexpr (kIsInt16<T>) {
    return QueryCommand(Int16Destination<Int16MeaningOf(Id)>{val});
  } else {
    return QueryCommand(val);
  }
}

template <QuobelProperty P>
HRESULT Quobel::GetProperty(PropertyConstant<P>, PropertyValueType<P>* val,
                            HRESULT (Quobel::*hook)(PropertyValueType<P>*)) {
  const CPropertyRow& row = PropertyRow(P);
  const bool cached = row.uses_cache && IsCacheEnabled();
  if (row.cache_only) {
    if (cached) ReadCached<P>(val);
    return (this->*hook)(val);
  }
  if (cached && ReadCached<P>(val)) return S_OK;
  if (row.simulates_in_entry && IsSimulating()) return AnswerSimulated<P>(val);
  const HRESULT hr = FormatAndCall(row.get_command, row.reply_format, [&] { return (this->*hook)(val); });
  if (SUCCEEDED(hr) && cached) WriteCached<P>(*val);
  return hr;
}

template <QuobelProperty P>
HRESULT Quobel::PutCacheOnly(PropertyValueType<P> val, HRESULT (Quobel::*hook)(PropertyValueType<P>)) {
  const CPropertyRow& row = PropertyRow(P);
  // Nothing checks the value on its way: a value outside the list is refused here.
  const LONG value = static_cast<LONG>(val);
  if (!IsAccepted(row, value)) return ReportInvalidValue(GetCallContext().MethodName(), L"val", value);
  if (row.uses_cache && IsCacheEnabled() && !CachedIsSame<P>(val)) WriteCached<P>(val);
  return (this->*hook)(val);
}

template <QuobelProperty P>
HRESULT Quobel::PutProperty(PropertyConstant<P>, PropertyValueType<P> val,
                            HRESULT (Quobel::*hook)(PropertyValueType<P>)) {
  const CPropertyRow& row = PropertyRow(P);
  if (row.cache_only) return PutCacheOnly<P>(val, hook);
  const bool cached = row.uses_cache && IsCacheEnabled();
  const double number = static_cast<double>(val);
  // A non-finite real never reaches the instrument or the cache, checked or not.
  if (!std::isfinite(number) || (row.ranged && IsRangeCheckEnabled() && !InRange(row, number))) {
    return ReportInvalidValue(GetCallContext().MethodName(), L"val", number);
  }
  if (cached && CachedIsSame<P>(val)) return S_OK;
  const auto argument = quobel_detail::FormatArgument(val);
  if (row.simulates_in_entry && IsSimulating()) {
    if (row.is_enumeration) {
      // A value without a command word is refused here as on the instrument.
      std::wstring ignored;
      RETURN_IF_FAILED(CFormattedIo::FormatToString(&ignored, this, row.put_command, argument));
    }
    WriteCached<P>(val);
    if (row.invalidates_levels) InvalidateLevels();
    return S_OK;
  }
  const HRESULT hr = FormatAndCall(row.put_command, nullptr, [&] { return (this->*hook)(val); }, argument);
  if (FAILED(hr)) return hr;
  if (cached) WriteCached<P>(val);
  if (row.invalidates_levels) InvalidateLevels();
  return hr;
}
