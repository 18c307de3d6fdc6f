// CVisaSession: the generic session bound to a VISA library. It joins the VISA
// facets to the generic session and prepares the terminations of serial and
// socket resources when a session opens; the binding to one VISA library
// (CVisaComSession) implements the facets' operations.
#pragma once

#include "iosession/io_session.h"
#include "iosession/visa_interfaces.h"

class CVisaSession : public CIoSession,
                     public virtual IVisaIoSession,
                     public virtual IVisaLowLevelIo,
                     public virtual IVisaSessionInfo,
                     public virtual IVisaMemoryIo {
 public:
  // A serial resource, and a TCPIP socket, end their messages with a line
  // feed both ways: the termination character 10 ends reads and every write
  // ends with END. Every other resource keeps VISA's settings.
  HRESULT ConfigureTermination() override;
};
