// IEnumFormatter: the driver's translation between enumeration values and
// instrument command words, chosen by enumeration type name (any case), by the
// member in progress and by the instrument model. The format engines call it for
// conversions such as "MODE %{QuobelModeEnum}s". Failures arrive already
// reported through the driver's error reporter.
#pragma once

#include <string>
#include <string_view>

#include "platform/com_types.h"

struct IEnumFormatter {
  virtual HRESULT FormatEnum(std::wstring_view type_name, LONG value, std::wstring* command) = 0;
  virtual HRESULT ParseEnum(std::wstring_view type_name, std::wstring_view reply, LONG* value) = 0;
  // The longest command word of the converter, 0 when there is none.
  virtual LONG GetMaxEnumLength(std::wstring_view type_name) = 0;

 protected:
  ~IEnumFormatter() = default;
};
