// The configurable initial settings that the configuration store supplies:
// variants by lower-case name, and their typed lookups. None of the lookups
// reports an error; each answers whether it found a value, and leaves the
// output untouched when it did not.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/com_types.h"
#include "platform/variant.h"

using InitialSettingsMap = std::map<std::wstring, CVariant, std::less<>>;

// The name is matched in any case. The bool, double and 32-bit forms convert a
// copy of the stored variant by the standard variant conversion (false when it
// fails; any non-zero boolean is true). The string form answers only a value
// stored as a string. The variant form copies the stored variant into *value,
// freeing what *value held. REQUIRES: value not null; for the variant form,
// *value initialised.
bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, bool* value);
bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, double* value);
bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, LONG* value);
bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, std::wstring* value);
bool GetInitialSetting(const InitialSettingsMap& settings, std::wstring_view name, VARIANT* value);
