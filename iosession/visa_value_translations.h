// The session's own numbering of VISA values, and its translation to and from
// the values of VISA-COM. A value outside its table is reported as an I/O
// error (message 42) naming the value set; nothing reaches VISA-COM then.
#pragma once

#include "contracts/i_error_reporter.h"
#include "platform/com_types.h"

// VisaInterfaceType: the kind of bus of a resource.
enum VisaInterfaceType : LONG {
  kVisaInterfaceGpib = 0,
  kVisaInterfaceVxi = 1,
  kVisaInterfaceGpibVxi = 2,
  kVisaInterfaceSerial = 3,
  kVisaInterfacePxi = 4,
  kVisaInterfaceTcpip = 5,
  kVisaInterfaceUsb = 6,
  kVisaInterfaceOther = 8,
};

// VisaAccessMode: the lock a session asks for.
enum VisaAccessMode : LONG {
  kVisaExclusiveLock = 0,
  kVisaSharedLock = 1,
};

// VISA-COM's HardwareInterfaceType as a VisaInterfaceType; every type VISA-COM
// does not number 1 to 7 is kVisaInterfaceOther. Nothing is refused.
LONG InterfaceTypeFromVisaCom(SHORT visa_com_type);

// A VisaAccessMode as VISA-COM's lock type.
HRESULT AccessModeToVisaCom(LONG access_mode, LONG* lock_type, IErrorReporter& reporter);
