// The read families: raw bytes, the whole message as text, one number, and
// separated lists of numbers or strings into the caller's array or a new
// SAFEARRAY. Lists read through one ScanInput over the instrument buffer, so
// a list continues across raw reads without a flush in between.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "contracts/io_element_types.h"
#include "formattedio/scanf/scan_numbers.h"
#include "formattedio/scanf/scan_token.h"
#include "formattedio/size_families.h"
#include "iosession/io_session.h"
#include "iosession/io_session_forwards.h"
#include "iosession/timeout_scope.h"
#include "platform/text_encoding.h"
#include "platform/white_space.h"

using CFormattedIo::ScanInput;

namespace {

// The width of one number token; a longer run of digits is no real reply.
constexpr LONG kNumberWidth = 100;

// The separators of a list: exactly its characters.
using SeparatorSet = CFormattedIo::StopSet;

// After a separator: the list goes on only when its message has another byte.
// A separator that was the last byte of the message ends the list there.
HRESULT ByteAfterSeparator(ScanInput& in, bool* more) {
  *more = false;
  if (!in.More()) return S_OK;
  char c = 0;
  const HRESULT hr = in.Next(&c);
  if (FAILED(hr) || hr == S_FALSE) return FAILED(hr) ? hr : S_OK;
  *more = true;
  return in.Unget();
}

// After an element whose stop character `c` has been consumed: does the list
// go on? A separator does, unless the message ends with it; white space that
// is not one is skipped. White space that is a separator, followed by more
// white space and then a non-separator, still separates: that byte begins the
// next element.
HRESULT NextSeparator(ScanInput& in, const SeparatorSet& separators, char c, bool* more) {
  bool white_separated = false;
  while (IsWhiteSpace(c)) {
    white_separated = white_separated || separators.Stops(c);
    if (!in.More()) {
      *more = false;
      return S_OK;
    }
    const HRESULT hr = in.Next(&c);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) {
      *more = false;
      return S_OK;
    }
  }
  if (separators.Stops(c)) return ByteAfterSeparator(in, more);
  *more = white_separated;
  return white_separated ? in.Unget() : S_OK;
}

// Reads the byte after a number and decides whether the list goes on.
HRESULT SeparatorAfterNumber(ScanInput& in, const SeparatorSet& separators, bool* more) {
  *more = false;
  if (separators.Empty() || !in.More()) return S_OK;
  char c = 0;
  const HRESULT hr = in.Next(&c);
  if (FAILED(hr) || hr == S_FALSE) return FAILED(hr) ? hr : S_OK;
  return NextSeparator(in, separators, c, more);
}

// The common run of a list read in place from the buffered bytes: numbers
// each followed by a separator that is not white space. Stops, with the
// elements before it consumed, where anything else needs the byte-wise
// reader: the end of the buffered bytes, another byte after a number, a
// number the fast parse leaves to the state machine. check is the element
// type's range check, which may fail.
template <class T, class RangeCheck>
HRESULT ReadBufferedNumbers(ScanInput& in, const SeparatorSet& separators, LONG width, T* values, LONG count,
                            LONG* stored, RangeCheck check) {
  const std::string_view span = in.Buffered();
  const char* const begin = span.data();
  const char* const end = begin + span.size();
  const char* at = begin;
  HRESULT hr = S_OK;
  while (*stored < count) {
    double value = 0;
    const char* const after = CFormattedIo::detail::ParseBufferedReal(at, end, &value, width);
    if (!after || IsWhiteSpace(*after) || !separators.Stops(*after)) break;
    hr = check(value);
    if (FAILED(hr)) {
      at = after;  // the number is read, its separator is not
      break;
    }
    values[(*stored)++] = static_cast<T>(value);
    at = after + 1;
  }
  if (at != begin) in.Skip(static_cast<size_t>(at - begin));
  return hr;
}

}  // namespace

// ---- Range check.

template <class T>
HRESULT CIoSession::CheckRange(double value) {
  const wchar_t* name = nullptr;
  bool out = false;
  if constexpr (std::is_same_v<T, float>) {
    const double magnitude = std::fabs(value);
    out = magnitude > 3.4028234663852886e38 || (magnitude > 2.2250738585072014e-308 && magnitude < 1.1754943508222875e-38);
    name = L"a single-precision float";
  } else if constexpr (std::is_integral_v<T>) {
    out = std::isnan(value) || value > static_cast<double>(std::numeric_limits<T>::max()) ||
          value < static_cast<double>(std::numeric_limits<T>::min());
    name = std::is_same_v<T, BYTE> ? L"a BYTE" : std::is_same_v<T, SHORT> ? L"a short" : L"a long";
  }
  if (!out) return S_OK;
  char text[64];
  std::snprintf(text, sizeof text, "%e", value);
  return reporter_->ReportIoError(L"Overflow or underflow reading value of '" + NarrowToWide(text) + L"' into " +
                                  name + L".");
}
template HRESULT CIoSession::CheckRange<BYTE>(double);
template HRESULT CIoSession::CheckRange<SHORT>(double);
template HRESULT CIoSession::CheckRange<LONG>(double);
template HRESULT CIoSession::CheckRange<float>(double);
template HRESULT CIoSession::CheckRange<double>(double);

// ---- Bytes and text.

HRESULT CIoSession::ReadBytesNoPollCore(SAFEARRAY** array, LONG count, bool flush_to_end, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  CTimeoutScope scope(*this, timeout);
  return buffer_->Read(array, count, flush_to_end);
}

HRESULT CIoSession::ReadBytesNoPollCore(BYTE* buffer, LONG count, LONG* ret_count, bool flush_to_end,
                                        LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  CTimeoutScope scope(*this, timeout);
  return buffer_->Read(buffer, count, ret_count, flush_to_end);
}

HRESULT CIoSession::ReadBytesNoPollCore(BYTE* value, LONG timeout) {
  return ReadBytesNoPollCore(value, 1, nullptr, false, timeout);
}

HRESULT CIoSession::ReadStringNoPollCore(std::wstring* text, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  if (!text) return reporter_->ReportCurrentNullPointer(L"pbstrResult", L"");
  text->clear();
  CTimeoutScope scope(*this, timeout);
  LONG capacity = 0;
  RETURN_IF_FAILED(buffer_->GetReadBufferSize(&capacity));
  std::vector<BYTE> scratch(static_cast<size_t>(std::max<LONG>(capacity, 1)));
  HRESULT hr = S_MORE_DATA;
  while (hr == S_MORE_DATA) {
    LONG got = 0;
    hr = buffer_->Read(scratch.data(), static_cast<LONG>(scratch.size()), &got, false);
    if (FAILED(hr)) return hr;
    AppendNarrowToWide(std::string_view(reinterpret_cast<const char*>(scratch.data()), static_cast<size_t>(got)),
                       text);
  }
  return hr;
}

HRESULT CIoSession::ReadStringNoPollCore(BSTR* text, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  if (!text) return reporter_->ReportCurrentNullPointer(L"pbstrResult", L"");
  *text = nullptr;
  std::wstring reply;
  const HRESULT hr = ReadStringNoPollCore(&reply, timeout);
  if (FAILED(hr)) return hr;
  *text = SysAllocStringLen(reply.data(), static_cast<ULONG>(reply.size()));
  if (!*text) return reporter_->ReportOutOfMemory(L"Couldn't allocate temporary buffer.");
  return hr;
}

// ---- Numbers.

template <class T>
HRESULT CIoSession::ReadNumberElement(ScanInput& in, T* out) {
  double value = 0;
  RETURN_IF_FAILED(CFormattedIo::ScanDecimal(in, '\0', kNumberWidth, &value));
  RETURN_IF_FAILED(CheckRange<T>(value));
  *out = static_cast<T>(value);
  return S_OK;
}

template <class T>
HRESULT CIoSession::ReadNumberNoPollCore(T* value, bool flush_to_end, LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  if (!value) return reporter_->ReportCurrentNullPointer(L"value", L"");
  CTimeoutScope scope(*this, timeout);
  ScanInput in(buffer_.get());
  double number = 0;
  RETURN_IF_FAILED(CFormattedIo::ScanDecimal(in, '\0', kNumberWidth, &number));
  if (flush_to_end) RETURN_IF_FAILED(buffer_->FlushRead());
  RETURN_IF_FAILED(CheckRange<T>(number));
  *value = static_cast<T>(number);
  return S_OK;
}

// ---- Lists into the caller's array.

template <class T>
HRESULT CIoSession::ReadNumberElements(ScanInput& in, T* values, LONG count, LONG* stored,
                                       const std::string& separators, bool* more) {
  const SeparatorSet set = SeparatorSet::Only(separators);
  *stored = 0;
  while (*more && *stored < count) {
    if (!set.Empty()) {
      const LONG before = *stored;
      RETURN_IF_FAILED(ReadBufferedNumbers(in, set, kNumberWidth, values, count, stored,
                                           [this](double value) { return CheckRange<T>(value); }));
      // Each number it read took its separator with it.
      if (*stored > before) RETURN_IF_FAILED(ByteAfterSeparator(in, more));
      if (*stored == count || !*more) break;
    }
    RETURN_IF_FAILED(ReadNumberElement(in, &values[*stored]));
    ++*stored;
    RETURN_IF_FAILED(SeparatorAfterNumber(in, set, more));
  }
  return S_OK;
}

HRESULT CIoSession::ReadStringElements(ScanInput& in, BSTR* values, LONG count, LONG* stored,
                                       const std::string& separators, bool* more) {
  const CFormattedIo::StopSet stops = CFormattedIo::StopSet::Of(separators);
  const SeparatorSet separator_set = SeparatorSet::Only(separators);
  const std::wstring terminator = read_terminator_;
  *stored = 0;
  while (*more && *stored < count) {
    std::wstring token;
    CFormattedIo::TokenOutcome outcome;
    RETURN_IF_FAILED(CFormattedIo::ScanToken(in, -1, stops, CFormattedIo::kTokenConsumeStop,
                                             CFormattedIo::TokenSink{nullptr, &token}, &outcome));
    const bool stopped = outcome.stopped && in.More();
    if (!token.empty()) {
      const bool last = *stored + 1 == count || !stopped;
      if (last && !terminator.empty() && token.size() >= terminator.size() &&
          token.compare(token.size() - terminator.size(), terminator.size(), terminator) == 0) {
        token.resize(token.size() - terminator.size());
      }
      BSTR element = SysAllocStringLen(token.data(), static_cast<ULONG>(token.size()));
      if (!element) return E_OUTOFMEMORY;
      values[(*stored)++] = element;
    }
    *more = false;
    if (stopped && !separators.empty()) RETURN_IF_FAILED(NextSeparator(in, separator_set, outcome.last, more));
  }
  return S_OK;
}

template <class T>
HRESULT CIoSession::ReadListNoPollCore(T* values, LONG count, LONG* ret_count, const std::wstring& separators,
                                       LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  if (count > 0 && !values) return reporter_->ReportCurrentNullPointer(L"pValues", L"");
  CTimeoutScope scope(*this, timeout);
  LONG stored = 0;
  if (count > 0) {
    ScanInput in(buffer_.get());
    bool more = true;
    if constexpr (std::is_same_v<T, BSTR>) {
      RETURN_IF_FAILED(ReadStringElements(in, values, count, &stored, WideToNarrow(separators), &more));
    } else {
      RETURN_IF_FAILED(ReadNumberElements(in, values, count, &stored, WideToNarrow(separators), &more));
    }
  }
  if (ret_count) *ret_count = stored;
  return buffer_->FlushRead();
}

HRESULT CIoSession::ReadListNoPollCore(BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators,
                                       LONG timeout) {
  return ReadListNoPollCore<BSTR>(values, count, ret_count, separators, timeout);
}

// ---- Lists into a new SAFEARRAY: one list, read in portions that continue it.

template <class T>
HRESULT CIoSession::ReadListIntoSafeArray(const std::string& separators, SAFEARRAY** out) {
  constexpr LONG kPortion = std::is_same_v<T, BSTR> ? 1024 : static_cast<LONG>(4096 / sizeof(T));
  std::vector<T> elements;
  ScanInput in(buffer_.get());
  bool more = true;
  HRESULT hr = S_OK;
  // Every element takes at least one byte of the reply, which the buffer bounds.
  while (more && SUCCEEDED(hr)) {
    const size_t at = elements.size();
    elements.resize(at + kPortion);
    LONG stored = 0;
    if constexpr (std::is_same_v<T, BSTR>) {
      hr = ReadStringElements(in, elements.data() + at, kPortion, &stored, separators, &more);
    } else {
      hr = ReadNumberElements(in, elements.data() + at, kPortion, &stored, separators, &more);
    }
    elements.resize(at + static_cast<size_t>(stored));
  }
  // The rest of the reply goes first: a failed discard hands out no array.
  if (SUCCEEDED(hr)) hr = buffer_->FlushRead();
  SAFEARRAY* array = nullptr;
  if (SUCCEEDED(hr)) {
    array = SafeArrayCreateVector(CFormattedIo::kSafeArrayVt<T>, 0, static_cast<ULONG>(elements.size()));
    if (!array) hr = reporter_->ReportOutOfMemory(L"Couldn't allocate temporary buffer.");
  }
  if (FAILED(hr)) {
    if constexpr (std::is_same_v<T, BSTR>) std::for_each(elements.begin(), elements.end(), SysFreeString);
    return hr;
  }
  if (!elements.empty()) std::memcpy(array->pvData, elements.data(), elements.size() * sizeof(T));
  *out = array;
  return S_OK;
}

HRESULT CIoSession::ReadListNoPollCore(SAFEARRAY** array, LONG element_type, const std::wstring& separators,
                                       LONG timeout) {
  RETURN_IF_FAILED(CheckOpen());
  if (!array) return reporter_->ReportCurrentNullPointer(L"ppsaData", L"");
  if (*array) {
    RETURN_IF_FAILED(SafeArrayDestroy(*array));
    *array = nullptr;
  }
  CTimeoutScope scope(*this, timeout);
  const std::string narrow = WideToNarrow(separators);
  return VisitIoElementType<IoElementSet::kListElements>(
      element_type, [&]<class T>(std::type_identity<T>) { return ReadListIntoSafeArray<T>(narrow, array); },
      [&] { return reporter_->ReportCurrentInvalidLongValue(L"eType", element_type, "%d", L""); });
}

VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_READ_BYTES_FORMS, ReadBytes)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_READ_STRING_FORMS, ReadString)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_READ_NUMBER_FORMS, ReadNumber)
VQ_IOSESSION_FORWARD_NO_POLL(VQ_IOSESSION_READ_LIST_FORMS, ReadList)
