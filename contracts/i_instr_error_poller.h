// IInstrErrorPoller: the driver's instrument-status poll ("*ESR?" when the
// QueryInstrumentStatus option is on), called by the session after each of its
// polling operations succeeded.
#pragma once

#include "platform/com_types.h"

struct IInstrErrorPoller {
  virtual HRESULT PollInstrumentErrors() = 0;

 protected:
  ~IInstrErrorPoller() = default;
};
