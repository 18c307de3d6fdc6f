/*
 * Builds the identity record this driver reports, used by final construction.
 */
#include "driver/driver_info.h"

CDriverInfo QuobelDriverInfo() {
  CDriverInfo info;
  info.DriverPrefix = L"vqQuobel";
  info.Identifier = L"Quobel";
  info.Vendor = L"Vandrel";
  info.Description = L"IVI Driver for Quobel";
  info.Revision = L"1.0.0.0";
  info.GroupCapabilities = L"";
  info.SupportedInstrumentModels = L"QuobelP";
  info.DefaultModel = L"QuobelP";
  info.SpecificationMinorVersion = 0;
  info.SpecificationMajorVersion = 0;
  // Makes put_InterchangeCheck refuse true and Initialize reject an InterchangeCheck option.
  info.InterchangeCheckSupported = false;
  info.SelfTestTimeout = 2000;
  info.DisableTimeout = 2000;
  info.ResetTimeout = 2000;
  return info;
}
