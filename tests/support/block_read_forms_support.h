// The block reads of a session as a table of forms, for the tests that read
// the same blocks over the scripted low-level I/O and over loopback TCP.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "iosession/i_io_session.h"

namespace iosession_test {

// One way to read a definite block of 8 data bytes that discards the rest of
// its message: typed into an array, into a new SAFEARRAY, or through Scanf
// into an array or a SAFEARRAY. `read` hands back the data bytes it delivered, `delivered` of them.
struct BlockReadForm {
  const char* name;
  std::function<HRESULT(IIoSession&, std::string* got)> read;
  size_t delivered;
};

// Every form, all of the block or fewer bytes than its header announces.
// With the swap flag off, the wider elements give their bytes as they came.
const std::vector<BlockReadForm>& BlockReadForms();

// Blocks of 8 data bytes that end the way a message does: with a line feed
// (the termination character of a socket), with "\r\n", and the bytes of a
// double whose last byte is 0x0A.
const std::vector<std::string>& BlockDataEndingLikeAMessage();

}  // namespace iosession_test
