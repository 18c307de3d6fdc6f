// IEEE 488.2 arbitrary blocks ("%b" definite, "%B" indefinite) and raw binary
// ("%y") from arrays of bytes, integers and reals.
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "formattedio/printf/element_source.h"
#include "formattedio/printf/write_steps.h"
#include "formattedio/size_families.h"

namespace CFormattedIo::detail {
namespace {

// The header "#<n><length>" has one digit n, so the length has at most nine
// digits; any block's byte length must fit a LONG count.
constexpr uint64_t kMaxDefiniteLength = 999'999'999;
constexpr uint64_t kMaxBlockLength = std::numeric_limits<LONG>::max();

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

void AppendDefiniteHeader(StageBytes* out, uint64_t length) {
  char digits[10];
  const char* end = std::to_chars(digits, digits + sizeof(digits), length).ptr;
  out->push_back('#');
  out->push_back(static_cast<char>('0' + (end - digits)));
  out->append(digits, static_cast<size_t>(end - digits));
}

template <class T>
HRESULT WriteIEEEBlock(WriteCall& call, const WriteSpecifier& specifier, bool definite) {
  ElementSource source;
  RETURN_IF_FAILED(
      source.Fetch(call.args, specifier, kSafeArrayVt<T>, sizeof(T), CountRule::kWholeUnlessInRange));
  const uint64_t length = static_cast<uint64_t>(source.Count()) * sizeof(T);
  if (length > (definite ? kMaxDefiniteLength : kMaxBlockLength)) return E_INVALIDARG;
  StageBytes* out = &call.out.Bytes();
  if (definite) {
    AppendDefiniteHeader(out, length);
  } else {
    out->append("#0");
  }
  AppendElements(out, source.Data(), source.Count(), sizeof(T), call.out.SwapBytes());
  call.out.MarkBinaryEnd();
  // The line feed that ends an indefinite block is the message end itself.
  if (!definite) out->push_back('\n');
  return source.Release();
}

template <class T>
HRESULT WriteRawBinary(WriteCall& call, const WriteSpecifier& specifier) {
  ElementSource source;
  RETURN_IF_FAILED(source.Fetch(call.args, specifier, kSafeArrayVt<T>, sizeof(T), CountRule::kClampToSize));
  // "!ol" asks for little-endian elements; big-endian otherwise.
  const bool little = specifier.raw_order == 'l';
  const bool reverse = little != (std::endian::native == std::endian::little);
  AppendElements(&call.out.Bytes(), source.Data(), source.Count(), sizeof(T), reverse);
  call.out.MarkBinaryEnd();
  return source.Release();
}

HRESULT WriteBlockBySize(WriteCall& call, const WriteSpecifier& specifier, bool definite) {
  return BlockSizes::Visit(specifier.size, [&]<class T>(std::type_identity<T>) {
    return WriteIEEEBlock<T>(call, specifier, definite);
  });
}

}  // namespace

HRESULT WriteDefiniteBlockArg(WriteCall& call, const WriteSpecifier& specifier) {
  return WriteBlockBySize(call, specifier, true);
}

HRESULT WriteIndefiniteBlockArg(WriteCall& call, const WriteSpecifier& specifier) {
  return WriteBlockBySize(call, specifier, false);
}

HRESULT WriteRawBinaryArg(WriteCall& call, const WriteSpecifier& specifier) {
  return RawSizes::Visit(specifier.size,
                         [&]<class T>(std::type_identity<T>) { return WriteRawBinary<T>(call, specifier); });
}

}  // namespace CFormattedIo::detail
