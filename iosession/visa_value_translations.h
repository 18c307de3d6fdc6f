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

// VisaEventType 15: the event named by the custom event type argument.
inline constexpr LONG kVisaCustomEvent = 15;

// VISA-COM's HardwareInterfaceType as a VisaInterfaceType; every type VISA-COM
// does not number 1 to 7 is kVisaInterfaceOther. Nothing is refused.
LONG InterfaceTypeFromVisaCom(SHORT visa_com_type);

// Translations toward VISA-COM: the session's value (counted from 0) into the
// VISA-COM value, or the I/O error naming the value set.
HRESULT AccessModeToVisaCom(LONG access_mode, LONG* lock_type, IErrorReporter& reporter);
HRESULT IoProtocolToVisaCom(LONG protocol, SHORT* visa_com, IErrorReporter& reporter);
HRESULT TriggerProtocolToVisaCom(LONG protocol, LONG* visa_com, IErrorReporter& reporter);
HRESULT AddressSpaceToVisaCom(LONG space, SHORT* visa_com, IErrorReporter& reporter);
HRESULT DataWidthToVisaCom(LONG width, SHORT* visa_com, IErrorReporter& reporter);
HRESULT EventMechanismToVisaCom(LONG mechanism, LONG* visa_com, IErrorReporter& reporter);
HRESULT EventTypeToVisaCom(LONG event_type, LONG* visa_com, IErrorReporter& reporter);

// VISA-COM's IOProtocol (1 to 5) as the session's protocol (0 to 4); any other
// value is the I/O error "Unsupported VISA I/O protocol." and `protocol` stays.
HRESULT IoProtocolFromVisaCom(SHORT visa_com, LONG* protocol, IErrorReporter& reporter);
