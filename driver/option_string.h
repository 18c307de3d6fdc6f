// The option string of Initialize ("Simulate=true, RangeCheck=false,
// DriverSetup= Model=QuobelP, Trace=true") and its DRIVERSETUP part.
//
// Every Initialize works on a fresh COptionSettings: the flags at their
// defaults, no model, empty maps and no DRIVERSETUP text, so that nothing of an
// earlier Initialize of the same object carries over. The configuration store
// fills it first (the flags directly, a DriverSetup text through
// ProcessDriverSetup); ParseOptionString then adds the option string.
//
// Reports go through the driver's error reporter; after a failure the settings
// keep what was applied before it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/driver_options.h"
#include "contracts/i_error_reporter.h"
#include "contracts/i_trace_settings_sink.h"
#include "platform/com_types.h"

// Names are stored lower-case; values as written, white space at both ends removed.
using OptionMap = std::map<std::wstring, std::wstring, std::less<>>;

struct COptionSettings {
  CDriverOptions options;      // the six flags in force
  OptionMap option_map;        // accepted pairs outside DRIVERSETUP
  OptionMap driver_setup_map;  // every DRIVERSETUP item, known or not
  std::wstring driver_setup;   // the DRIVERSETUP text last processed
  std::wstring model;          // DRIVERSETUP "Model"; empty when none was given
};

// Applies an option string to *settings. The option map is emptied first. A
// DRIVERSETUP part (the first "DRIVERSETUP=", any case; or else the first
// "DRIVERSETUP " followed by white space up to "=" or the end of the text)
// takes everything after its "=" and is processed first; the text before the
// keyword is the plain part, whose name=value pairs are then applied in the
// order of their first appearance:
// - an empty name or value (blanks only): message 8 for method
//   "ProcessInitOption", parameter "strNameIn" or "strValueIn", value 0;
// - cache, interchangecheck, queryinstrstatus, rangecheck, recordcoercions,
//   simulate (any case): the value must be true, VI_TRUE, 1, false, VI_FALSE
//   or 0 (any case), else message 19 with the value, and the pair is not
//   recorded;
// - every accepted pair, known or not, is recorded in the option map.
// The first failure ends the processing. `trace` may be null.
// REQUIRES: settings not null.
[[nodiscard]] HRESULT ParseOptionString(IErrorReporter& reporter, std::wstring_view text, COptionSettings* settings,
                                        ITraceSettingsSink* trace = nullptr);

// Applies a DRIVERSETUP text: empties the DRIVERSETUP map, keeps the text, reads
// "NumPhases:" as "NumPhases=" and applies each item in the order of its first
// appearance. Items (any case): Model sets the model; Trace and TraceArray take
// a boolean word (else message 19 with the value); TraceName, TraceSizeMax,
// TraceArraySizeMax, TraceSaveInterval and TraceTransform go to `trace` as
// they are. Every item, also a failing one, is recorded. The first failure
// ends the processing. `trace` may be null.
// REQUIRES: settings not null.
[[nodiscard]] HRESULT ProcessDriverSetup(IErrorReporter& reporter, std::wstring_view text, COptionSettings* settings,
                                         ITraceSettingsSink* trace = nullptr);

using NameValueList = std::vector<std::pair<std::wstring, std::wstring>>;

// The name=value pairs of a text: each run of characters other than "," and
// "=", an "=", and another such run (so "a=b=c" gives only a=b, and "a=" with
// nothing after the sign gives nothing). Name and value lose the white space at
// both ends; a later pair of the same name (compared exactly) replaces the
// value in place. Everything between pairs is skipped.
NameValueList ParseNameValueList(std::wstring_view text);

// The value of the option or DRIVERSETUP item `name` (any case), or empty.
std::wstring GetInitOption(const COptionSettings& settings, std::wstring_view name);
std::wstring GetDriverSetupOption(const COptionSettings& settings, std::wstring_view name);
