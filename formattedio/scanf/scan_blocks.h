// Byte order of binary block elements.
#pragma once

#include <cstdint>
#include <vector>

#include "formattedio/scanf/scan_input.h"
#include "platform/com_types.h"

namespace CFormattedIo {

// A byte count that is not known: read to the end of the message.
inline constexpr int64_t kUnbounded = -1;

// Where the data of one binary read come from: the reply, through ReadDirect,
// up to its end and never past it, since a read after the end would begin the
// next message. A definite block is bounded by its length instead: its data
// go on past a termination character or a read terminator.
struct DataSource {
  ScanInput& in;
  bool definite;
  bool Open() const { return definite ? in.ContinueForData() : in.More(); }
};

// Reads up to `bytes` bytes (kUnbounded: to the end of the message) straight
// into dst; stops early when the message ends. *got receives the count.
[[nodiscard]] HRESULT ReadDirectAll(DataSource src, BYTE* dst, int64_t bytes, int64_t* got);

// Reads and drops up to `bytes` bytes (kUnbounded: the rest of the message).
[[nodiscard]] HRESULT DiscardDirect(DataSource src, int64_t bytes, int64_t* got);

// Reads up to `bytes` bytes (kUnbounded: to the end of the message) into a
// vector that grows a step at a time as the data arrive: the announced length
// never sizes the storage up front. T is BYTE, SHORT, LONG, float, double or
// LONGLONG.
template <class T>
[[nodiscard]] HRESULT ReadGrowing(DataSource src, int64_t bytes, std::vector<T>* elements, int64_t* got);

// Reverses the bytes of each of `count` elements in place (2, 4 or 8 bytes);
// T is SHORT, LONG, float, double or LONGLONG. Always S_OK.
template <class T>
HRESULT SwapBytes(T* elements, LONG count);

}  // namespace CFormattedIo
