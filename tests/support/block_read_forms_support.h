// The block reads of a session as a table of forms, for the tests that read
// the same blocks over the scripted low-level I/O and over loopback TCP.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "iosession/i_io_session.h"

namespace iosession_test {

// One way to read a definite block that discards the rest of its message:
// typed into an array, into a new SAFEARRAY, through Scanf into an array or a
// SAFEARRAY, or without the discard and then FlushRead. `read` is told the
// block's length and hands back the data bytes it delivered.
struct BlockReadForm {
  const char* name;
  std::function<HRESULT(IIoSession&, size_t block, std::string* got)> read;
  size_t element = 1;                                // bytes of one element
  size_t most = std::numeric_limits<size_t>::max();  // bytes it has room for
  // The data bytes it delivers of a block of `block` bytes: whole elements.
  size_t Delivered(size_t block) const { return std::min(block, most) / element * element; }
};

// Every form, all of the block or fewer bytes than its header announces.
// With the swap flag off, the wider elements give their bytes as they came.
const std::vector<BlockReadForm>& BlockReadForms();

// Block data that end the way a message does: 8 bytes that end with a line
// feed (the termination character of a socket), with "\r\n", and the bytes of
// a double whose last byte is 0x0A; and one carriage return, which begins the
// read terminator "\r\n" without being it.
const std::vector<std::string>& BlockDataEndingLikeAMessage();

}  // namespace iosession_test
