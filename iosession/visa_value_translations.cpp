#include "iosession/visa_value_translations.h"

LONG InterfaceTypeFromVisaCom(SHORT visa_com_type) {
  // VISA-COM numbers GPIB, VXI, GPIB-VXI, serial, PXI, TCPIP and USB from 1.
  if (visa_com_type >= 1 && visa_com_type <= 7) return visa_com_type - 1;
  return kVisaInterfaceOther;
}

HRESULT AccessModeToVisaCom(LONG access_mode, LONG* lock_type, IErrorReporter& reporter) {
  switch (access_mode) {
    case kVisaExclusiveLock: *lock_type = 1; return S_OK;
    case kVisaSharedLock: *lock_type = 2; return S_OK;
    default: return reporter.ReportIoError(L"Unsupported VISA session access mode.");
  }
}
