// The block reads: an IEEE 488.2 definite-length block header, then its data
// through ReadDirect, so that a data byte equal to the termination character
// or the read terminator does not end them. The announced length bounds what
// is read but never sizes storage up front: a SAFEARRAY grows as data come.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "contracts/io_element_types.h"
#include "formattedio/scanf/scan_blocks.h"
#include "formattedio/size_families.h"
#include "iosession/io_session.h"
#include "iosession/io_session_forwards.h"
#include "iosession/timeout_scope.h"

using CFormattedIo::DataSource;
using CFormattedIo::ScanInput;

namespace {

// The same message is reported for every header failure: input ends, a character other than '#'
// where one is required, a non-digit in the length, or a "#0" header.
constexpr const wchar_t* kNoHeader = L"Binary block header not found.";

}  // namespace

// The loop skips characters until '#' only when seek_header is set; otherwise the first character
// read must be '#'. A Next result of S_FALSE ends the search as "no header" in either mode. After
// '#', one digit gives how many length digits follow, and those digits build the length: "#3128"
// gives 3 digits and a length of 128.
HRESULT CIoSession::ReadBlockHeader(ScanInput& in, bool seek_header, LONG* length) {
  char c = 0;
  for (;;) {
    if (!in.More()) return reporter_->ReportUnexpectedResponse(kNoHeader);
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    if (hr != S_FALSE && c == '#') break;
    // Without seek_header, a leading space or any other character before '#' is rejected rather
    // than skipped.
    if (hr == S_FALSE || !seek_header) return reporter_->ReportUnexpectedResponse(kNoHeader);
  }
  // The header's digits must come without gaps, so S_FALSE, a non-digit or the end of input at any
  // digit position rejects the whole header.
  const auto next_digit = [&](char* digit) {
    if (!in.More()) return reporter_->ReportUnexpectedResponse(kNoHeader);
    const HRESULT hr = in.Next(digit);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE || *digit < '0' || *digit > '9') return reporter_->ReportUnexpectedResponse(kNoHeader);
    return S_OK;
  };
  RETURN_IF_FAILED(next_digit(&c));
  // After the "#0" check below, digits lies in 1..9, so value is at most 999,999,999 and fits in a
  // 32-bit LONG without overflow.
  const int digits = c - '0';
  // "#0" announces a block of open length, which is not read here.
  if (digits == 0) return reporter_->ReportUnexpectedResponse(kNoHeader);
  LONG value = 0;
  for (int i = 0; i < digits; ++i) {
    RETURN_IF_FAILED(next_digit(&c));
    value = value * 10 + (c - '0');
  }
  *length = value;
  // The status of the input is returned rather than S_OK, so any condition it recorded while
  // reading the header reaches the caller.
  return in.Status();
}

// The unread remainder of the block is skipped, and then the read buffer is flushed, so that
// whatever follows the block is dropped as well. bytes is 0 when the whole block was already read.
HRESULT CIoSession::DiscardBlockRest(ScanInput& in, int64_t bytes) {
  int64_t got = 0;
  RETURN_IF_FAILED(CFormattedIo::DiscardDirect(DataSource{in, true}, bytes, &got));
  return buffer_->FlushRead();
}

template <class T>
HRESULT CIoSession::ReadBlockBody(ScanInput& in, T* values, LONG count, LONG length, LONG* ret_count,
                                  bool flush_to_end) {
  // Only whole caller slots are filled, and the block is never read past its announced length. The
  // product is taken in 64 bits, because 300,000,000 eight-byte values would overflow a LONG. With
  // count 10 of a 2-byte type and length 15, wanted is min(20, 15) = 15.
  const int64_t wanted = std::min<int64_t>(int64_t{std::max<LONG>(count, 0)} * int64_t{sizeof(T)}, length);
  int64_t got = 0;
  RETURN_IF_FAILED(CFormattedIo::ReadDirectAll(DataSource{in, true}, reinterpret_cast<BYTE*>(values), wanted, &got));
  // A trailing partial element still counts in got but not in elements: 15 bytes of a 2-byte type
  // give 7 elements.
  const LONG elements = static_cast<LONG>(got / static_cast<int64_t>(sizeof(T)));
  if constexpr (sizeof(T) > 1) {
    if (buffer_->GetSwapBytes()) RETURN_IF_FAILED(CFormattedIo::SwapBytes(values, elements));
  }
  if (ret_count) *ret_count = elements;
  // The rest of the block is discarded only on request: with length 100 and 10 four-byte values,
  // 40 bytes are read and 60 are discarded. Without the request they stay buffered for the next
  // read.
  if (flush_to_end) return DiscardBlockRest(in, length - got);
  return in.Status();
}

template <class T>
HRESULT CIoSession::ReadBlockNoPollCore(T* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end,
                                        LONG timeout) {
  // Arguments are checked before anything is read, so a bad call consumes no input. count 0 with a
  // null values pointer is allowed.
  RETURN_IF_FAILED(CheckOpen());
  if (count < 0) return reporter_->ReportCurrentInvalidLongValue(L"count", count, "%d", L"");
  if (count > 0 && !values) return reporter_->ReportCurrentNullPointer(L"pValues", L"");
  CTimeoutScope scope(*this, timeout);
  // The header and the body share one ScanInput, so the body starts at the byte right after the
  // last length digit.
  ScanInput in(buffer_.get());
  LONG length = 0;
  RETURN_IF_FAILED(ReadBlockHeader(in, seek_header, &length));
  return ReadBlockBody(in, values, count, length, ret_count, flush_to_end);
}

template <class T>
HRESULT CIoSession::ReadBlockIntoSafeArray(ScanInput& in, LONG length, bool flush_to_end, SAFEARRAY** out) {
  std::vector<T> elements;
  int64_t got = 0;
  RETURN_IF_FAILED(CFormattedIo::ReadGrowing(DataSource{in, true}, length, &elements, &got));
  if constexpr (sizeof(T) > 1) {
    if (buffer_->GetSwapBytes()) RETURN_IF_FAILED(CFormattedIo::SwapBytes(elements.data(), static_cast<LONG>(elements.size())));
  }
  // The rest of the reply goes first: a failed discard hands out no array.
  const HRESULT status = flush_to_end ? DiscardBlockRest(in, length - got) : in.Status();
  if (FAILED(status)) return status;
  // The vector has lower bound 0 and one slot per whole element read. A block with no data gives
  // an empty array.
  SAFEARRAY* array = SafeArrayCreateVector(CFormattedIo::kSafeArrayVt<T>, 0, static_cast<ULONG>(elements.size()));
  if (!array) return reporter_->ReportOutOfMemory(L"Could not allocate SAFEARRAY memory for Read.");
  // The copy is skipped for an empty vector, whose data() need not point anywhere.
  if (!elements.empty()) std::memcpy(array->pvData, elements.data(), elements.size() * sizeof(T));
  *out = array;
  return status;
}

// An array the caller passed in is destroyed and nulled before the read starts, so a failure later
// leaves *array null. If the destroy fails, *array is left untouched.
HRESULT CIoSession::ReadBlockNoPollCore(SAFEARRAY** array, LONG element_type, bool seek_header, bool flush_to_end,
                                        LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  if (!array) return reporter_->ReportCurrentNullPointer(L"ppsaData", L"");
  if (*array) {
    RETURN_IF_FAILED(SafeArrayDestroy(*array));
    *array = nullptr;
  }
  // One refusal serves both the early code check and the visitor's fallback, so both report the
  // same error.
  const auto refuse = [&] { return reporter_->ReportCurrentInvalidLongValue(L"eType", element_type, "%d", L""); };
  // The code is checked before anything is read.
  if (!IsIoElementCode<IoElementSet::kNumbers>(element_type)) return refuse();
  CTimeoutScope scope(*this, timeout);
  ScanInput in(buffer_.get());
  LONG length = 0;
  RETURN_IF_FAILED(ReadBlockHeader(in, seek_header, &length));
  return VisitIoElementType<IoElementSet::kNumbers>(
      element_type,
      [&]<class T>(std::type_identity<T>) { return ReadBlockIntoSafeArray<T>(in, length, flush_to_end, array); },
      refuse);
}

// This defines one ReadBlockNoPoll per row of the ReadBlock forms. The SAFEARRAY row resolves to
// the overload above, and the typed rows to the template core.
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_READ_BLOCK_FORMS, ReadBlock)
