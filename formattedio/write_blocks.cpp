// IEEE 488.2 arbitrary blocks ("%b" definite, "%B" indefinite) and raw binary
// ("%y") from arrays of bytes, integers and reals.
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "formattedio/element_source.h"
#include "formattedio/write_steps.h"

namespace CFormattedIo::detail {
namespace {

// The header "#<n><length>" has one digit n, so the length has at most nine
// digits; any block's byte length must fit a LONG count.
constexpr uint64_t kMaxDefiniteLength = 999'999'999;
// kMaxBlockLength is the only bound on an indefinite block, for example at most 2147483647 bytes
// of BYTE data; a definite block must also pass the nine-digit limit above.
constexpr uint64_t kMaxBlockLength = std::numeric_limits<LONG>::max();

// Appends count elements of size bytes each. When reverse is set, each element's bytes go out last
// to first, so its byte order is swapped. Single bytes are copied unchanged. Example: the SHORT
// 0x1234, stored as 34 12, is appended as 12 34.
void AppendElements(StageBytes* out, const void* data, LONG count, size_t size, bool reverse) {
  const auto* bytes = static_cast<const char*>(data);
  const size_t total = static_cast<size_t>(count) * size;
  if (!reverse || size == 1) {
    out->append(bytes, total);
    return;
  }
  for (size_t element = 0; element < total; element += size) {
    for (size_t i = size; i > 0; --i) out->push_back(bytes[element + i - 1]);
  }
}

// Writes "#", the digit count of length, then length in decimal; 1200 gives "#41200" and 0 gives
// "#10". The caller keeps length at most kMaxDefiniteLength, so the digits fit the buffer and
// their count is one digit.
void AppendDefiniteHeader(StageBytes* out, uint64_t length) {
  char digits[10];
  const char* end = std::to_chars(digits, digits + sizeof(digits), length).ptr;
  out->push_back('#');
  out->push_back(static_cast<char>('0' + (end - digits)));
  out->append(digits, static_cast<size_t>(end - digits));
}

template <class T>
HRESULT WriteIEEEBlock(WriteCall& call, const WriteSpecifier& spec, bool definite) {
  ElementSource source;
  // The array is fetched and checked before anything is appended, so a refused argument leaves the
  // stage as it was.
  RETURN_IF_FAILED(source.Fetch(call.args, spec, kElementVt<T>, sizeof(T), CountRule::kWholeUnlessInRange));
  // Computed in 64 bits, so the product cannot overflow before the limit check; 300,000,000
  // doubles give 2,400,000,000 bytes, past the definite limit, so the call gives E_INVALIDARG.
  const uint64_t length = static_cast<uint64_t>(source.Count()) * sizeof(T);
  if (length > (definite ? kMaxDefiniteLength : kMaxBlockLength)) return E_INVALIDARG;
  StageBytes* out = &call.out.Bytes();
  if (definite) {
    AppendDefiniteHeader(out, length);
  } else {
    // "#0" opens an indefinite block; the line feed appended after the data closes it.
    out->append("#0");
  }
  // Block elements are swapped by the buffer's swap flag, not by the machine's byte order as raw
  // binary is.
  AppendElements(out, source.Data(), source.Count(), sizeof(T), call.out.SwapBytes());
  if (!definite) out->push_back('\n');
  return source.Release();
}

template <class T>
HRESULT WriteRawBinary(WriteCall& call, const WriteSpecifier& spec) {
  ElementSource source;
  RETURN_IF_FAILED(source.Fetch(call.args, spec, kElementVt<T>, sizeof(T), CountRule::kClampToSize));
  // "!ol" asks for little-endian elements; big-endian otherwise.
  const bool little = spec.raw_order == 'l';
  // The bytes are reversed only when the requested order differs from the machine's. On a
  // little-endian machine "!ol" copies unchanged, while the default big-endian order reverses each
  // element.
  const bool reverse = little != (std::endian::native == std::endian::little);
  AppendElements(&call.out.Bytes(), source.Data(), source.Count(), sizeof(T), reverse);
  return source.Release();
}

// Any size letter other than I, Z, h, l and z, including none, writes a block of bytes.
HRESULT WriteBlockBySize(WriteCall& call, const WriteSpecifier& spec, bool definite) {
  switch (spec.size) {
    case 'I': return WriteIEEEBlock<LONGLONG>(call, spec, definite);
    case 'Z': return WriteIEEEBlock<double>(call, spec, definite);
    case 'h': return WriteIEEEBlock<SHORT>(call, spec, definite);
    case 'l': return WriteIEEEBlock<LONG>(call, spec, definite);
    case 'z': return WriteIEEEBlock<float>(call, spec, definite);
    default: return WriteIEEEBlock<BYTE>(call, spec, definite);
  }
}

}  // namespace

HRESULT WriteDefiniteBlockArg(WriteCall& call, const WriteSpecifier& spec) {
  return WriteBlockBySize(call, spec, true);
}

HRESULT WriteIndefiniteBlockArg(WriteCall& call, const WriteSpecifier& spec) {
  return WriteBlockBySize(call, spec, false);
}

// Raw binary has no real element types; any letter other than h, l and I, including a real one,
// writes bytes.
HRESULT WriteRawBinaryArg(WriteCall& call, const WriteSpecifier& spec) {
  switch (spec.size) {
    case 'h': return WriteRawBinary<SHORT>(call, spec);
    case 'l': return WriteRawBinary<LONG>(call, spec);
    case 'I': return WriteRawBinary<LONGLONG>(call, spec);
    default: return WriteRawBinary<BYTE>(call, spec);
  }
}

}  // namespace CFormattedIo::detail
