// ITraceSettingsSink: receives the trace items of a DRIVERSETUP text, checked
// and converted, in the order they are processed. The option string
// (driver/option_string.h) calls it; the trace log implements it. A failure
// ends the DRIVERSETUP processing with that result (the item is still
// recorded). The counts are read like the C library's wcstol: leading white
// space, a sign, the digits up to the first other character, 0 without digits,
// clamped to the 32-bit range.
#pragma once

#include <string_view>

#include "platform/com_types.h"

struct ITraceSettingsSink {
  virtual HRESULT SetTrace(bool on) = 0;
  virtual HRESULT SetTraceName(std::wstring_view name) = 0;
  virtual HRESULT SetTraceSizeMax(LONG bytes) = 0;
  virtual HRESULT SetTraceArray(bool on) = 0;
  virtual HRESULT SetTraceArraySizeMax(LONG elements) = 0;
  virtual HRESULT SetTraceSaveInterval(LONG minutes) = 0;
  virtual HRESULT SetTraceTransform(std::wstring_view stylesheet) = 0;

 protected:
  ~ITraceSettingsSink() = default;
};
