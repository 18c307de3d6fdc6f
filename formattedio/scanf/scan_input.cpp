/*
 * Skips white space by the status protocol, stopping at a non-white byte, the message's end, or a
 * failure.
 */
#include "formattedio/scanf/scan_input.h"

namespace CFormattedIo {

HRESULT SkipWhitespace(ScanInput& in, char* c, bool* found) {
  *found = false;
  while (in.More()) {
    const HRESULT hr = in.Next(c);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) break;
    if (!IsWhiteSpace(*c)) {
      *found = true;
      break;
    }
  }
  return in.Status();
}

}  // namespace CFormattedIo
