// The write families: raw bytes, text, numbers, separated lists and IEEE 488.2
// definite-length blocks, each from a typed array or a SAFEARRAY, with or
// without a command in front. Every value is checked and turned into bytes
// before the first byte is buffered, so a refused write leaves nothing behind.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "formattedio/buffer/validate_safe_array.h"
#include "iosession/io_session.h"
#include "iosession/io_session_forwards.h"
#include "iosession/timeout_scope.h"
#include "platform/text_encoding.h"

namespace {

// The largest data length a definite-length block header can announce: nine digits.
constexpr int64_t kMaxBlockBytes = 999'999'999;
// Swapped block data go to the buffer in runs of this many bytes.
constexpr size_t kSwapRun = 64 * 1024;

// The number text of one element: integers in decimal, reals in the shortest
// form that reads back as the same value. False for a non-finite real.
template <class T>
bool AppendNumberText(T value, std::string* out) {
  // 64 characters hold any LONG in decimal and the shortest round-trip text of any finite double,
  // so to_chars never runs out of room and r.ptr marks the end of the written text.
  std::array<char, 64> text{};
  std::to_chars_result r{};
  if constexpr (std::is_floating_point_v<T>) {
    // NaN and infinity are refused before formatting, so the caller can report them rather than
    // sending inf or nan text.
    if (!std::isfinite(value)) return false;
    // The float overload picks the shortest text that reads back as that float: 0.1f gives 0.1,
    // not its double expansion 0.10000000149011612.
    r = std::to_chars(text.data(), text.data() + text.size(), value);
  } else {
    // BYTE, SHORT and LONG widen to LONG without loss, so BYTE 200 is written as 200 and not as a
    // character.
    r = std::to_chars(text.data(), text.data() + text.size(), static_cast<LONG>(value));
  }
  // Only the characters up to r.ptr are appended; no terminating null goes into the text.
  out->append(text.data(), r.ptr);
  return true;
}

// Copies `bytes` bytes of elements of `size` bytes each into `out`, each
// element's bytes reversed.
void CopyReversed(const BYTE* data, size_t bytes, size_t size, BYTE* out) {
  // Each step reverses one element: with size 4, bytes 01 02 03 04 become 04 03 02 01. bytes must
  // be a multiple of size, or the last step would read past the data.
  for (size_t at = 0; at < bytes; at += size) std::reverse_copy(data + at, data + at + size, out + at);
}

// Views a typed array as its raw bytes in memory order, as block data are sent.
template <class T>
const BYTE* BytesOf(const T* values) {
  return reinterpret_cast<const BYTE*>(values);
}

}  // namespace

// A count of zero passes even with a null pointer: an empty list or block needs no data.
HRESULT CIoSession::CheckWriteCount(LONG count, const void* values) {
  if (count < 0) return reporter_->ReportCurrentInvalidLongValue(L"count", count, "%d", L"");
  if (count > 0 && !values) return reporter_->ReportCurrentNullPointer(L"pValues", L"");
  return S_OK;
}

// ---- Bytes and text.

HRESULT CIoSession::WriteBytesNoPollCore(SAFEARRAY* array, LONG count, LONG* ret_count, bool flush, LONG timeout) {
  // CheckOpen runs first, so a closed session reports that before any argument is checked.
  RETURN_IF_FAILED(CheckOpen());
  RETURN_IF_FAILED(ValidateSafeArray(array, VT_UI1, reporter_));
  LONG upper = -1;
  RETURN_IF_FAILED(SafeArrayGetUBound(array, 1, &upper));
  // count may run from 0 to the element count, upper + 1: upper 9 allows 0 to 10.
  if (count < 0 || count > upper + 1) return reporter_->ReportCurrentInvalidLongValue(L"count", count, "%d", L"");
  CTimeoutScope scope(*this, timeout);
  return buffer_->Write(array, count, ret_count, flush);
}

HRESULT CIoSession::WriteBytesNoPollCore(const BYTE* buffer, LONG count, LONG* ret_count, bool flush,
                                         LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  // No length is known here, so the caller's buffer must hold count bytes.
  if (count < 0) return reporter_->ReportCurrentInvalidLongValue(L"count", count, "%d", L"");
  CTimeoutScope scope(*this, timeout);
  return buffer_->Write(buffer, count, ret_count, flush);
}

// The parameter's address serves as a one-byte buffer; it lives until the write returns.
HRESULT CIoSession::WriteBytesNoPollCore(BYTE value, bool flush, LONG timeout) {
  return WriteBytesNoPollCore(&value, 1, nullptr, flush, timeout);
}

HRESULT CIoSession::WriteStringNoPollCore(const std::wstring& text, bool flush, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  // The whole text is converted before the timeout is applied and goes out in one Write, without a
  // terminating null.
  const std::string bytes = WideToNarrow(text);
  CTimeoutScope scope(*this, timeout);
  return buffer_->Write(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<LONG>(bytes.size()), nullptr,
                        flush);
}

HRESULT CIoSession::WriteStringNoPollCore(const wchar_t* text, bool flush, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  // A null pointer is reported here, before std::wstring could be built from it.
  if (!text) return reporter_->ReportCurrentNullPointer(L"text", L"");
  return WriteStringNoPollCore(std::wstring(text), flush, timeout);
}

HRESULT CIoSession::WriteStringNoPollCore(BSTR text, bool flush, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  CTimeoutScope scope(*this, timeout);
  return buffer_->Write(text, nullptr, flush);
}

// ---- Numbers and lists: the whole text is built first, then written at once.

template <class T>
HRESULT CIoSession::WriteListNoPollCore(const T* values, LONG count, const std::wstring& separator, bool flush,
                                        LONG timeout) {
  return WriteListNoPollCore(std::wstring(), values, count, separator, flush, timeout);
}

template <class T>
HRESULT CIoSession::WriteListNoPollCore(const std::wstring& command, const T* values, LONG count,
                                        const std::wstring& separator, bool flush, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  RETURN_IF_FAILED(CheckWriteCount(count, values));
  // The command text comes first: command ':VOLT ' with values 1.5 and 2 and separator ',' builds
  // ':VOLT 1.5,2'.
  std::string text = WideToNarrow(command);
  const std::string narrow_separator = WideToNarrow(separator);
  for (LONG i = 0; i < count; ++i) {
    // Separators go only between elements, never after the last.
    if (i > 0) text += narrow_separator;
    // A non-finite value stops the build before any byte is buffered; the report shows it as a
    // double with %g.
    if (!AppendNumberText(values[i], &text)) {
      return reporter_->ReportCurrentInvalidDoubleValue(L"value", static_cast<double>(values[i]), "%g", L"");
    }
  }
  // The scope begins only after every value has been checked and formatted, so a refused list
  // never touches the session's timeout.
  CTimeoutScope scope(*this, timeout);
  return buffer_->Write(reinterpret_cast<const BYTE*>(text.data()), static_cast<LONG>(text.size()), nullptr, flush);
}

template <class T>
HRESULT CIoSession::WriteNumberNoPollCore(T value, bool flush, LONG timeout) {
  // A single number is a one-element list, so it shares the finite check and the formatting.
  return WriteListNoPollCore(std::wstring(), &value, 1, std::wstring(), flush, timeout);
}

template <class T>
HRESULT CIoSession::WriteNumberNoPollCore(const std::wstring& command, T value, bool flush, LONG timeout) {
  return WriteListNoPollCore(command, &value, 1, std::wstring(), flush, timeout);
}

// ---- Blocks.

template <class T>
HRESULT CIoSession::WriteBlockNoPollCore(const T* values, LONG count, bool flush, LONG timeout) {
  return WriteBlockNoPollCore(std::wstring(), values, count, flush, timeout);
}

template <class T>
HRESULT CIoSession::WriteBlockNoPollCore(const std::wstring& command, const T* values, LONG count, bool flush,
                                         LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  RETURN_IF_FAILED(CheckWriteCount(count, values));
  // int64_t keeps the product from overflowing LONG: 300000000 doubles make 2400000000 bytes,
  // above LONG's maximum.
  const int64_t bytes = int64_t{count} * static_cast<int64_t>(sizeof(T));
  if (bytes > kMaxBlockBytes) {
    return reporter_->ReportCurrentInvalidLongValue(L"count", count, "%d",
                                                    L"A definite-length block holds at most 999999999 bytes.");
  }
  // The header is '#', the digit count of the length, then the length: 12 doubles are 96 bytes, so
  // '#296'; an empty block gets '#10'.
  const std::string length = std::to_string(bytes);
  const std::string head = WideToNarrow(command) + "#" + std::to_string(length.size()) + length;
  CTimeoutScope scope(*this, timeout);
  // The header is written without a flush, so the data follow in the same message.
  RETURN_IF_FAILED(buffer_->Write(reinterpret_cast<const BYTE*>(head.data()), static_cast<LONG>(head.size()),
                                  nullptr, false));
  // Single-byte elements never need swapping; for wider ones the buffer's swap setting decides.
  const bool swap = sizeof(T) > 1 && buffer_->GetSwapBytes();
  // The run exists only when swapping, sized to the smaller of the data and kSwapRun: 1000 doubles
  // get an 8000-byte run.
  std::vector<BYTE> run(swap ? std::min<size_t>(static_cast<size_t>(bytes), kSwapRun) : 0);
  size_t at = 0;
  // Without swapping one pass writes all the data; with swapping each pass writes one run.
  do {
    // 100000 swapped bytes go as 65536 then 34464; kSwapRun is a multiple of 2, 4 and 8, so no
    // element is split between runs.
    const size_t n = swap ? std::min(run.size(), static_cast<size_t>(bytes) - at) : static_cast<size_t>(bytes);
    // Gives the zero-byte write a non-null pointer even when values is null with count 0.
    static const BYTE kNothing = 0;
    // An empty block still ends the message when flushed: a write of no bytes.
    const BYTE* data = n == 0 ? &kNothing : BytesOf(values) + at;
    if (swap && n > 0) CopyReversed(data, n, sizeof(T), run.data());
    // The flush goes only with the last run, so the message ends after all the data and never
    // between runs.
    const bool last = at + n == static_cast<size_t>(bytes);
    LONG taken = 0;
    RETURN_IF_FAILED(
        buffer_->Write(swap && n > 0 ? run.data() : data, static_cast<LONG>(n), &taken, flush && last));
    // A short write stops the block; the sent count adds earlier runs to this one's taken bytes,
    // e.g. 65536 + 1000 of 100000.
    if (static_cast<size_t>(taken) < n) {
      return reporter_->ReportIoError(L"Binary block write only successfully sent " +
                                      std::to_wstring(at + static_cast<size_t>(taken)) + L" of " +
                                      std::to_wstring(bytes) + L" data bytes to the device.");
    }
    at += n;
  } while (at < static_cast<size_t>(bytes));
  return S_OK;
}

// ---- SAFEARRAY dispatch.

template <class Typed>
HRESULT CIoSession::DispatchSafeArray(SAFEARRAY* array, Typed&& typed) {
  RETURN_IF_FAILED(CheckOpen());
  RETURN_IF_FAILED(ValidateSafeArray(array, VT_NULL, reporter_));
  VARTYPE vt = VT_EMPTY;
  RETURN_IF_FAILED(SafeArrayGetVartype(array, &vt));
  void* data = nullptr;
  // The data stay locked until SafeArrayUnaccessData, which runs on every path past this point, an
  // unknown type or failed bound query included.
  RETURN_IF_FAILED(SafeArrayAccessData(array, &data));
  LONG upper = -1;
  HRESULT hr = SafeArrayGetUBound(array, 1, &upper);
  if (SUCCEEDED(hr)) {
    // The count is upper + 1, counting from index 0: upper 4 gives 5 elements.
    const LONG count = upper + 1;
    // Each case calls the generic callable with a pointer of its element type, so the typed cores
    // are instantiated for these five types only.
    switch (vt) {
      case VT_UI1: hr = typed(static_cast<const BYTE*>(data), count); break;
      case VT_I2: hr = typed(static_cast<const SHORT*>(data), count); break;
      case VT_I4: hr = typed(static_cast<const LONG*>(data), count); break;
      case VT_R4: hr = typed(static_cast<const float*>(data), count); break;
      case VT_R8: hr = typed(static_cast<const double*>(data), count); break;
      default:
        hr = reporter_->ReportInvalidValue(L"pszValues", L"<Unknown Array Type>",
                                           L"Unknown type of array passed to WriteList function.", L"");
        break;
    }
  }
  const HRESULT unlocked = SafeArrayUnaccessData(array);
  // The operation's failure wins over the unlock result; after a success, a failed unlock is what
  // returns.
  return FAILED(hr) ? hr : unlocked;
}

HRESULT CIoSession::WriteListNoPollCore(const std::wstring& command, SAFEARRAY* array,
                                        const std::wstring& separator, bool flush, LONG timeout) {
  // The lambda captures by reference; it runs before DispatchSafeArray returns, while the captured
  // arguments are alive.
  return DispatchSafeArray(array, [&](const auto* values, LONG count) {
    return WriteListNoPollCore(command, values, count, separator, flush, timeout);
  });
}

HRESULT CIoSession::WriteListNoPollCore(SAFEARRAY* array, const std::wstring& separator, bool flush, LONG timeout) {
  return WriteListNoPollCore(std::wstring(), array, separator, flush, timeout);
}

HRESULT CIoSession::WriteBlockNoPollCore(const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout) {
  return DispatchSafeArray(array, [&](const auto* values, LONG count) {
    return WriteBlockNoPollCore(command, values, count, flush, timeout);
  });
}

// An empty command makes the block header the first bytes sent.
HRESULT CIoSession::WriteBlockNoPollCore(SAFEARRAY* array, bool flush, LONG timeout) {
  return WriteBlockNoPollCore(std::wstring(), array, flush, timeout);
}

VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_WRITE_BYTES_FORMS, WriteBytes)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_WRITE_STRING_FORMS, WriteString)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_WRITE_NUMBER_FORMS, WriteNumber)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_WRITE_LIST_FORMS, WriteList)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_WRITE_BLOCK_FORMS, WriteBlock)
