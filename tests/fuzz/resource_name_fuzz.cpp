// Resource names through the VISA-COM component's parser.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "visacom/resource_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  visacom::ResourceAddress address;
  (void)visacom::ParseResourceName(WideText(data, size), &address);
  return 0;
}
