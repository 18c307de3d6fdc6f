// Single numbers: the integer and real conversions and the number write that
// lists and "@" forms share.
#include <cstdint>
#include <type_traits>

#include "formattedio/write_steps.h"

namespace CFormattedIo::detail {
namespace {

// The bits printf shows for o, u, x of a value of T: a BYTE is zero-extended,
// a short keeps the "h" letter and so shows 16 bits, a LONG 32, a LONGLONG 64.
template <class T>
uint64_t UnsignedBits(T value) {
  return static_cast<std::make_unsigned_t<T>>(value);
}

template <class T>
void AppendInteger(StageBytes* out, const WriteSpecifier& specifier, T value) {
  const char conv = specifier.conversion;
  if (conv == 'd' || conv == 'i') {
    const auto wide = static_cast<int64_t>(value);
    const uint64_t magnitude = wide < 0 ? 0 - static_cast<uint64_t>(wide) : static_cast<uint64_t>(wide);
    AppendCInteger(out, specifier, conv, wide < 0, magnitude);
  } else {
    AppendCInteger(out, specifier, conv, false, UnsignedBits(value));
  }
}

}  // namespace

template <class T>
HRESULT WriteNumber(WriteStage& out, const WriteSpecifier& specifier, T value) {
  if (specifier.form != 0) return FormatIEEENumber(specifier, value, &out.Bytes());
  if constexpr (std::is_floating_point_v<T>) {
    AppendCReal(&out.Bytes(), specifier, specifier.conversion, static_cast<double>(value));
  } else {
    AppendInteger(&out.Bytes(), specifier, value);
  }
  return S_OK;
}

template HRESULT WriteNumber<BYTE>(WriteStage&, const WriteSpecifier&, BYTE);
template HRESULT WriteNumber<SHORT>(WriteStage&, const WriteSpecifier&, SHORT);
template HRESULT WriteNumber<LONG>(WriteStage&, const WriteSpecifier&, LONG);
template HRESULT WriteNumber<LONGLONG>(WriteStage&, const WriteSpecifier&, LONGLONG);
template HRESULT WriteNumber<float>(WriteStage&, const WriteSpecifier&, float);
template HRESULT WriteNumber<double>(WriteStage&, const WriteSpecifier&, double);

HRESULT WriteIntegerArg(WriteCall& call, const WriteSpecifier& specifier) {
  switch (specifier.size) {
    case 'b': return WriteNumber<BYTE>(call.out, specifier, static_cast<BYTE>(call.args.NextInt()));
    case 'I': return WriteNumber<LONGLONG>(call.out, specifier, call.args.NextInt64());
    case 'h': return WriteNumber<SHORT>(call.out, specifier, static_cast<SHORT>(call.args.NextInt()));
    default: return WriteNumber<LONG>(call.out, specifier, call.args.NextInt());
  }
}

HRESULT WriteRealArg(WriteCall& call, const WriteSpecifier& specifier) {
  return WriteNumber<double>(call.out, specifier, call.args.NextDouble());
}

}  // namespace CFormattedIo::detail
