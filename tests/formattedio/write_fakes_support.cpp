/*
 * Implements the test doubles for the printf side. RecordingBuffer keeps each write as a byte
 * string with its flush flag, and it can be set to fail every write or to take only part of one.
 * Its char and text writes go through the byte write, so both settings apply to them.
 * FakeEnumFormatter records each call, then looks the type and value up in a fixed table.
 * MakeVector and MakeBstrVector build zero-based vectors, and Format runs VFormatToString on a
 * copy of its arguments with a fresh enumeration formatter and returns the result narrowed.
 */
#include "tests/formattedio/write_fakes_support.h"

#include <algorithm>
#include <cstring>

#include "formattedio/formatted_io.h"
#include "platform/arg_cursor.h"
#include "platform/text_encoding.h"

namespace write_fakes {

std::string RecordingBuffer::All() const {
  std::string all;
  for (const auto& w : writes) all += w.bytes;
  return all;
}

HRESULT RecordingBuffer::PutChar(char c, bool flush) {
  const BYTE byte = static_cast<BYTE>(c);
  return Write(&byte, 1, nullptr, flush);
}

// strlen means the text ends at its first NUL.
HRESULT RecordingBuffer::Write(const char* text, LONG* taken, bool flush) {
  return Write(reinterpret_cast<const BYTE*>(text), static_cast<LONG>(std::strlen(text)), taken, flush);
}

// fail_with is checked first, so a failing write records nothing. Otherwise n is the number of
// bytes taken: with take_at_most 2 and count 5, two bytes are recorded and 2 is reported through
// taken, still with S_OK.
HRESULT RecordingBuffer::Write(const BYTE* bytes, LONG count, LONG* taken, bool flush) {
  if (FAILED(fail_with)) return fail_with;
  const LONG n = take_at_most >= 0 ? std::min(count, take_at_most) : count;
  writes.push_back({std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)), flush});
  if (taken) *taken = n;
  return S_OK;
}

// The call is recorded before the lookup, so unknown values still appear in calls.
HRESULT FakeEnumFormatter::FormatEnum(std::wstring_view type_name, LONG value, std::wstring* command) {
  calls.emplace_back(std::wstring(type_name), value);
  static const std::map<std::pair<std::wstring, LONG>, std::wstring> kWords = {
      {{L"QuobelModeEnum", 0}, L"C"},
      {{L"QuobelModeEnum", 1}, L"P"},
      {{L"QuobelModeEnum", 2}, L"R"},
      {{L"QuobelModeEnum", 3}, L"G"},
      {{L"QuobelModeEnum", 4}, L"V"},
      {{L"VARIANT_BOOL", 0}, L"0"},
      {{L"VARIANT_BOOL", -1}, L"1"},
      {{L"Odd", 0}, L"it's \"x\""},
      {{L"Odd", 1}, std::wstring(L"ab\0cd", 5)},
  };
  // As the driver's table does, every true value (any non-zero) reads "1".
  if (type_name == L"VARIANT_BOOL" && value != 0) value = -1;
  const auto it = kWords.find({std::wstring(type_name), value});
  // An unknown pair leaves command untouched.
  if (it == kWords.end()) return kUnknownEnum;
  *command = it->second;
  return S_OK;
}

// Returns null if creation fails and skips the copy when count is 0. elements must hold count
// items of the type's size, and the caller owns the returned array.
SAFEARRAY* MakeVector(VARTYPE vt, const void* elements, ULONG count) {
  SAFEARRAY* psa = SafeArrayCreateVector(vt, 0, count);
  void* data = nullptr;
  if (psa && count > 0 && SUCCEEDED(SafeArrayAccessData(psa, &data))) {
    std::memcpy(data, elements, count * SafeArrayGetElemsize(psa));
    (void)SafeArrayUnaccessData(psa);
  }
  return psa;
}

SAFEARRAY* MakeBstrVector(const std::vector<std::wstring>& texts) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  for (LONG i = 0; psa && i < static_cast<LONG>(texts.size()); ++i) {
    CBstr text(texts[static_cast<size_t>(i)]);
    (void)SafeArrayPutElement(psa, &i, text.Get());
  }
  return psa;
}

// ArgCursor walks a copy of the list, and both lists are ended before returning. The enumeration
// formatter is new for each call, so its recorded calls never reach the caller.
Formatted Format(const wchar_t* format, ...) {
  va_list list;
  va_start(list, format);
  va_list copy;
  va_copy(copy, list);
  ArgCursor args(&copy);
  FakeEnumFormatter enums;
  std::wstring out;
  const HRESULT hr = CFormattedIo::VFormatToString(&out, &enums, format, args);
  va_end(copy);
  va_end(list);
  return {hr, WideToNarrow(out)};
}

}  // namespace write_fakes
