// CDriverOptions: the six IVI option flags of a driver session. The defaults
// are the state every Initialize starts from before the configuration store
// and the option string change them.
#pragma once

struct CDriverOptions {
  bool Cache = true;
  bool InterchangeCheck = false;
  bool QueryInstrumentStatus = false;
  bool RangeCheck = true;
  bool RecordCoercions = false;
  bool Simulate = false;

  friend bool operator==(const CDriverOptions&, const CDriverOptions&) = default;
};
