// The VISA facets of a session, over the generic session interfaces: what a
// session bound to any VISA library offers besides formatted and raw I/O.
// Plain abstract interfaces like IIoSession: no reference counting, no
// destructor of their own; the session object implements them all and shares
// one IIoSession and one ILowLevelIo between them (virtual bases).
#pragma once

#include <string>

#include "contracts/i_low_level_io.h"
#include "iosession/i_io_session.h"
#include "platform/com_types.h"

// Typed VISA attributes and the I/O protocol of the open resource.
struct IVisaIoSession : virtual IIoSession {
 protected:
  ~IVisaIoSession() = default;
};

// Raw transfers in VISA's terms (the operations are ILowLevelIo's).
struct IVisaLowLevelIo : virtual ILowLevelIo {
 protected:
  ~IVisaLowLevelIo() = default;
};

// Facts about the open resource.
struct IVisaSessionInfo {
  // The resource name as VISA gives it; `name` is replaced only on success.
  virtual HRESULT GetResourceName(std::wstring* name) = 0;
  // The session's own numbering of interface types (VisaInterfaceType).
  virtual HRESULT GetInterfaceType(LONG* type) = 0;
  // "SOCKET", "INSTR", ...; `resource_class` is replaced only on success.
  virtual HRESULT GetResourceClass(std::wstring* resource_class) = 0;

 protected:
  ~IVisaSessionInfo() = default;
};

// Register and memory access of memory-mapped resources.
struct IVisaMemoryIo {
 protected:
  ~IVisaMemoryIo() = default;
};
