// Option strings and DRIVERSETUP texts, as callers pass them to initialisation.
#include <cstddef>
#include <cstdint>

#include "driver/option_string.h"
#include "fuzz_input.h"
#include "recording_error_reporter.h"

// Every result is discarded, so a run fails only on a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = WideText(data, size);
  CRecordingErrorReporter reporter;
  COptionSettings options;
  (void)ParseOptionString(reporter, text, &options);
  (void)GetInitOption(options, L"Simulate");
  (void)GetDriverSetupOption(options, L"Model");
  // A fresh settings object, so the DRIVERSETUP pass starts without anything the option-string
  // parse stored.
  COptionSettings setup;
  (void)ProcessDriverSetup(reporter, text, &setup);
  (void)ParseNameValueList(text);
  return 0;
}
