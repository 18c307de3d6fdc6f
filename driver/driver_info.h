// CDriverInfo: the driver's identity record, filled when the object is built
// and never changed afterwards.
#pragma once

#include <string>

#include "platform/com_types.h"

struct CDriverInfo {
  std::wstring DriverPrefix;
  std::wstring Identifier;
  std::wstring Vendor;
  std::wstring Description;
  std::wstring Revision;
  std::wstring GroupCapabilities;
  std::wstring SupportedInstrumentModels;
  std::wstring DefaultModel;
  LONG SpecificationMinorVersion = 0;
  LONG SpecificationMajorVersion = 0;
  bool InterchangeCheckSupported = false;
  LONG SelfTestTimeout = 30000;  // ms
  LONG DisableTimeout = 30000;   // ms
  LONG ResetTimeout = 30000;     // ms
};

// The values of this driver, set by final construction.
CDriverInfo QuobelDriverInfo();
