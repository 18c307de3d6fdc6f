// Single numbers: the integer and real conversions and the number write that
// lists and "@" forms share.
#include <cstdint>
#include <type_traits>

#include "formattedio/printf/write_steps.h"
#include "formattedio/size_families.h"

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

// Integers of 32 bits and less arrive as int, 64-bit ones as long long.
HRESULT WriteIntegerArg(WriteCall& call, const WriteSpecifier& specifier) {
  return IntegerSizes::Visit(specifier.size, [&]<class T>(std::type_identity<T>) {
    if constexpr (sizeof(T) == 8) return WriteNumber<T>(call.out, specifier, call.args.NextInt64());
    else return WriteNumber<T>(call.out, specifier, static_cast<T>(call.args.NextInt()));
  });
}

// A real argument arrives as a double whatever its size letter.
HRESULT WriteRealArg(WriteCall& call, const WriteSpecifier& specifier) {
  return WriteNumber<double>(call.out, specifier, call.args.NextDouble());
}

}  // namespace CFormattedIo::detail
