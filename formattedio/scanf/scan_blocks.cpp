// Read conversions of IEEE 488.2 definite-length blocks (%b) and raw binary
// (%y). Data bytes come through ReadDirect, so a byte equal to the
// termination character does not cut them. The lengths come from the
// instrument: storage grows as the bytes arrive and is never sized by a
// header in advance.
#include "formattedio/scanf/scan_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formattedio/scanf/read_arguments.h"
#include "formattedio/scanf/scan_handlers.h"
#include "formattedio/size_families.h"

namespace CFormattedIo {
namespace {

constexpr int64_t kStep = int64_t{1} << 20;  // what one read step may allocate
constexpr LONG kLargestPiece = LONG{1} << 30;

template <class T>
T Reversed(T value) {
  if constexpr (sizeof(T) == 2) {
    uint16_t u;
    std::memcpy(&u, &value, 2);
    u = __builtin_bswap16(u);
    std::memcpy(&value, &u, 2);
  } else if constexpr (sizeof(T) == 4) {
    uint32_t u;
    std::memcpy(&u, &value, 4);
    u = __builtin_bswap32(u);
    std::memcpy(&value, &u, 4);
  } else if constexpr (sizeof(T) == 8) {
    uint64_t u;
    std::memcpy(&u, &value, 8);
    u = __builtin_bswap64(u);
    std::memcpy(&value, &u, 8);
  }
  return value;
}

}  // namespace


HRESULT ReadDirectAll(DataSource src, BYTE* dst, int64_t bytes, int64_t* got) {
  *got = 0;
  while (*got < bytes && src.Open()) {
    const LONG piece = static_cast<LONG>(std::min<int64_t>(bytes - *got, kLargestPiece));
    LONG n = 0;
    const HRESULT hr = src.in.Buffer()->ReadDirect(dst + *got, piece, &n, false);
    if (FAILED(hr)) return hr;
    src.in.SetStatus(hr);
    *got += n;
    if (n == 0) break;  // a transport that claims more but delivers none
  }
  return S_OK;
}

HRESULT DiscardDirect(DataSource src, int64_t bytes, int64_t* got) {
  if (bytes == kUnbounded) {
    *got = 0;
    const HRESULT hr = src.in.Buffer()->FlushRead();
    if (FAILED(hr)) return hr;
    src.in.SetStatus(S_OK);
    return S_OK;
  }
  std::vector<BYTE> scratch(static_cast<size_t>(std::min(bytes, int64_t{64} * 1024)));
  *got = 0;
  while (*got < bytes) {
    const int64_t piece = std::min<int64_t>(bytes - *got, static_cast<int64_t>(scratch.size()));
    int64_t n = 0;
    RETURN_IF_FAILED(ReadDirectAll(src, scratch.data(), piece, &n));
    *got += n;
    if (n < piece) break;
  }
  return S_OK;
}

template <class T>
HRESULT ReadGrowing(DataSource src, int64_t bytes, std::vector<T>* elements, int64_t* got) {
  *got = 0;
  while (bytes == kUnbounded || *got < bytes) {
    const int64_t step = bytes == kUnbounded ? kStep : std::min(kStep, bytes - *got);
    elements->resize(static_cast<size_t>((*got + step + sizeof(T) - 1) / sizeof(T)));
    int64_t n = 0;
    RETURN_IF_FAILED(ReadDirectAll(src, reinterpret_cast<BYTE*>(elements->data()) + *got, step, &n));
    *got += n;
    if (n < step) break;
  }
  elements->resize(static_cast<size_t>(*got / static_cast<int64_t>(sizeof(T))));
  return S_OK;
}

template HRESULT ReadGrowing<BYTE>(DataSource, int64_t, std::vector<BYTE>*, int64_t*);
template HRESULT ReadGrowing<SHORT>(DataSource, int64_t, std::vector<SHORT>*, int64_t*);
template HRESULT ReadGrowing<LONG>(DataSource, int64_t, std::vector<LONG>*, int64_t*);
template HRESULT ReadGrowing<float>(DataSource, int64_t, std::vector<float>*, int64_t*);
template HRESULT ReadGrowing<double>(DataSource, int64_t, std::vector<double>*, int64_t*);
template HRESULT ReadGrowing<LONGLONG>(DataSource, int64_t, std::vector<LONGLONG>*, int64_t*);

namespace {

template <class T>
void SwapIf(bool swap, T* elements, size_t count) {
  if (!swap || sizeof(T) == 1) return;
  for (size_t i = 0; i < count; ++i) elements[i] = Reversed(elements[i]);
}

// The shape of one binary read: how many elements the caller wants (-1: not
// given), how many bytes the instrument announced (kUnbounded: not known),
// whether the bytes of each element are reversed, and whether it is a %b
// block, which may be empty ("#0" and nothing), where raw data may not.
struct BinaryRead {
  LONG count;
  int64_t length;
  bool swap;
  bool block;
  // A definite block: fewer bytes than its length is a malformed reply.
  bool Definite() const { return length != kUnbounded; }
  // Nothing came where raw data were wanted.
  bool Missing(int64_t got, int64_t wanted) const { return !block && got == 0 && wanted != 0; }
  DataSource Source(ScanInput& in) const { return {in, Definite()}; }
};

void SetCount(const ReadSpecifier& spec, int64_t elements) {
  if (spec.count_pointer) *spec.count_pointer = static_cast<LONG>(elements);
}

// Into the caller's array of `count` elements; a longer block is read to its
// end and the elements that do not fit are dropped.
template <class T>
HRESULT ReadBinary(ReadCall& call, const ReadSpecifier& spec, const BinaryRead& r) {
  if (r.count < 0) return E_UNEXPECTED;
  T* destination = call.args.NextPointer<T>();
  if (!destination) return E_INVALIDARG;
  const int64_t room = int64_t{r.count} * static_cast<int64_t>(sizeof(T));
  const int64_t wanted = r.length == kUnbounded ? room : std::min(room, r.length);
  int64_t got = 0;
  RETURN_IF_FAILED(ReadDirectAll(r.Source(call.in), reinterpret_cast<BYTE*>(destination), wanted, &got));
  int64_t dropped = 0;
  if (r.Definite() && got == wanted && r.length > wanted) {
    RETURN_IF_FAILED(DiscardDirect(r.Source(call.in), r.length - wanted, &dropped));
  }
  const int64_t elements = got / static_cast<int64_t>(sizeof(T));
  SwapIf(r.swap, destination, static_cast<size_t>(elements));
  SetCount(spec, elements);
  if (r.Definite() && got + dropped < r.length) return E_UNEXPECTED;
  return r.Missing(got, wanted) ? E_UNEXPECTED : S_OK;
}

// Into a new SAFEARRAY: the whole block, or the first `count` elements of it.
template <class T>
HRESULT ReadBinaryArray(ReadCall& call, const ReadSpecifier& spec, const BinaryRead& r) {
  SAFEARRAY** target = call.args.NextPointer<SAFEARRAY*>();
  if (!target) return E_INVALIDARG;
  const int64_t size = static_cast<int64_t>(sizeof(T));
  int64_t total = r.length;
  if (total == kUnbounded && r.count >= 0) total = int64_t{r.count} * size;
  const int64_t keep = r.count > 0 && (total == kUnbounded || r.count * size < total) ? r.count * size : total;
  std::vector<T> elements;
  int64_t got = 0;
  RETURN_IF_FAILED(ReadGrowing(r.Source(call.in), keep, &elements, &got));
  int64_t dropped = 0;
  if (total != kUnbounded && got == keep && total > keep) {
    RETURN_IF_FAILED(DiscardDirect(r.Source(call.in), total - keep, &dropped));
  }
  if (r.Definite() && got + dropped < r.length) return E_UNEXPECTED;
  if (r.Missing(static_cast<int64_t>(elements.size()), keep)) return E_UNEXPECTED;
  SwapIf(r.swap, elements.data(), elements.size());
  RETURN_IF_FAILED(ArrayToSafeArray(elements.data(), elements.size(), target));
  SetCount(spec, static_cast<int64_t>(elements.size()));
  return S_OK;
}

template <class T>
HRESULT DiscardBinary(ReadCall& call, const ReadSpecifier& spec, const BinaryRead& r) {
  int64_t bytes = r.length;
  if (bytes == kUnbounded && r.count >= 0) bytes = int64_t{r.count} * static_cast<int64_t>(sizeof(T));
  int64_t got = 0;
  RETURN_IF_FAILED(DiscardDirect(r.Source(call.in), bytes, &got));
  if (r.Definite() && got < r.length) return E_UNEXPECTED;
  SetCount(spec, got / static_cast<int64_t>(sizeof(T)));
  return S_OK;
}

template <class T>
HRESULT ReadBinaryItem(ReadCall& call, const ReadSpecifier& spec, const BinaryRead& r) {
  if (spec.suppressed) return DiscardBinary<T>(call, spec, r);
  if (spec.safearray) return ReadBinaryArray<T>(call, spec, r);
  return ReadBinary<T>(call, spec, r);
}

// "#", one digit n, then n length digits; n = 0 is an indefinite block.
HRESULT ReadBlockHeader(ScanInput& in, int64_t* length) {
  char c = 0;
  const auto next = [&in, &c]() -> HRESULT {
    if (!in.More()) return E_UNEXPECTED;
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    return hr == S_FALSE ? E_UNEXPECTED : S_OK;
  };
  RETURN_IF_FAILED(next());
  if (c != '#') return E_UNEXPECTED;
  RETURN_IF_FAILED(next());
  if (c < '0' || c > '9') return E_UNEXPECTED;
  const int digits = c - '0';
  *length = digits == 0 ? kUnbounded : 0;
  for (int i = 0; i < digits; ++i) {
    RETURN_IF_FAILED(next());
    if (c < '0' || c > '9') return E_UNEXPECTED;
    *length = *length * 10 + (c - '0');
  }
  // A definite block's data may begin with a byte that the text reads took
  // for the end of the message.
  return *length > 0 && !in.ContinueForData() ? E_UNEXPECTED : S_OK;
}

}  // namespace

template <class T>
HRESULT SwapBytes(T* elements, LONG count) {
  SwapIf(true, elements, static_cast<size_t>(std::max<LONG>(count, 0)));
  return S_OK;
}

template HRESULT SwapBytes<SHORT>(SHORT*, LONG);
template HRESULT SwapBytes<LONG>(LONG*, LONG);
template HRESULT SwapBytes<float>(float*, LONG);
template HRESULT SwapBytes<double>(double*, LONG);
template HRESULT SwapBytes<LONGLONG>(LONGLONG*, LONG);

HRESULT ScanBlockArg(ReadCall& call, const ReadSpecifier& spec) {
  RETURN_IF_FAILED(CheckHashCount(spec));
  BinaryRead r{spec.count, kUnbounded, call.in.Buffer()->GetSwapBytes(), true};
  RETURN_IF_FAILED(ReadBlockHeader(call.in, &r.length));
  return BlockSizes::Visit(spec.size,
                           [&]<class T>(std::type_identity<T>) { return ReadBinaryItem<T>(call, spec, r); });
}

HRESULT ScanRawBinaryArg(ReadCall& call, const ReadSpecifier& spec) {
  RETURN_IF_FAILED(CheckHashCount(spec));
  // Big-endian ("!ob" or nothing) is the instrument's order; "!ol" is the host's.
  const BinaryRead r{spec.count, kUnbounded, spec.raw_order != 'l', false};
  return RawSizes::Visit(spec.size,
                         [&]<class T>(std::type_identity<T>) { return ReadBinaryItem<T>(call, spec, r); });
}

}  // namespace CFormattedIo
