/*
 * Looks up a stored variant by name and hands it out as a bool, double, 32-bit integer, string or
 * variant. The three numeric forms go through Convert, which changes a copy of the stored value
 * into the requested type. The string form accepts only a value already held as a string. The
 * variant form copies the stored value whole. Every form writes its output only after the lookup
 * and conversion have succeeded.
 */
#include "driver/initial_settings.h"

#include "driver/name_text.h"

namespace {

const VARIANT* Find(const InitialSettingsMap& settings, std::wstring_view name) {
  // The query is folded the same way as the keys, so "Simulate" and "SIMULATE" find the same
  // entry.
  const auto it = settings.find(FoldCase(name));
  return it == settings.end() ? nullptr : &it->second;
}

// Converts a copy of the stored variant to `vt`; the copy is freed on every path.
bool Convert(const InitialSettingsMap& settings, std::wstring_view name, VARTYPE vt, CVariant* converted) {
  const VARIANT* stored = Find(settings, name);
  return stored != nullptr && SUCCEEDED(VariantChangeType(converted, stored, 0, vt));
}

}  // namespace

bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, bool* value) {
  CVariant converted;
  if (!Convert(settings, name, VT_BOOL, &converted)) return false;
  *value = converted.boolVal != VARIANT_FALSE;
  return true;
}

bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, double* value) {
  CVariant converted;
  if (!Convert(settings, name, VT_R8, &converted)) return false;
  *value = converted.dblVal;
  return true;
}

bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, LONG* value) {
  CVariant converted;
  if (!Convert(settings, name, VT_I4, &converted)) return false;
  *value = converted.lVal;
  return true;
}

bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, std::wstring* value) {
  const VARIANT* stored = Find(settings, name);
  // There is no conversion here: a number stored as 4 is not answered as the text "4".
  if (stored == nullptr || stored->vt != VT_BSTR) return false;
  *value = stored->bstrVal ? std::wstring(stored->bstrVal, SysStringLen(stored->bstrVal)) : std::wstring();
  return true;
}

bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, VARIANT* value) {
  const VARIANT* stored = Find(settings, name);
  return stored != nullptr && SUCCEEDED(VariantCopy(value, stored));
}
