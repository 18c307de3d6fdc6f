/*
 * Reads out what is left of a reply's message after a scan, so the scanf fixtures can check
 * exactly where each scan stopped.
 */
#include "scan_fixture_support.h"

namespace formattedio_test {

std::string RestOfMessage(IIoBuffer& buffer, HRESULT status) {
  std::string rest;
  HRESULT hr = status;
  while (hr == S_MORE_DATA) {
    char c = 0;
    hr = buffer.GetChar(&c);
    if (hr == S_MORE_DATA || hr == S_OK) rest.push_back(c);
  }
  return rest;
}

std::string ScanfFixture::Rest(HRESULT status) { return RestOfMessage(buffer_, status); }

}  // namespace formattedio_test
