// Test doubles for the printf side: a buffer that records every write and can
// be told to fail, and an enumeration formatter over a small table.
#pragma once

#include <cstdarg>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "contracts/i_enum_formatter.h"
#include "contracts/io_buffer.h"
#include "platform/variant.h"

namespace write_fakes {

// Records the byte writes it takes, each with its flush request.
class RecordingBuffer final : public IIoBuffer {
 public:
  struct Write {
    std::string bytes;
    bool flush;
  };

  std::vector<Write> writes;
  bool swap = false;
  HRESULT fail_with = S_OK;  // every write fails with this when set
  LONG take_at_most = -1;    // a write takes at most this many bytes when >= 0

  // Everything written, in order.
  std::string All() const;

  HRESULT GetChar(char*) override { return E_NOTIMPL; }
  HRESULT Read(BSTR*, LONG, bool) override { return E_NOTIMPL; }
  HRESULT Read(SAFEARRAY**, LONG, bool) override { return E_NOTIMPL; }
  HRESULT Read(char*, LONG, LONG*, bool) override { return E_NOTIMPL; }
  HRESULT Read(BYTE*, LONG, LONG*, bool) override { return E_NOTIMPL; }
  HRESULT UngetChar() override { return E_NOTIMPL; }
  HRESULT ReadDirect(BYTE*, LONG, LONG*, bool) override { return E_NOTIMPL; }
  HRESULT PutChar(char c, bool flush) override;
  HRESULT Write(BSTR, LONG*, bool) override { return E_NOTIMPL; }
  HRESULT Write(SAFEARRAY*, LONG, LONG*, bool) override { return E_NOTIMPL; }
  HRESULT Write(const char* text, LONG* taken, bool flush) override;
  HRESULT Write(const BYTE* bytes, LONG count, LONG* taken, bool flush) override;
  HRESULT FlushRead() override { return E_NOTIMPL; }
  HRESULT FlushWrite(bool) override { return S_OK; }
  HRESULT SetBufferSize(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT GetReadBufferSize(LONG*) override { return E_NOTIMPL; }
  HRESULT GetWriteBufferSize(LONG*) override { return E_NOTIMPL; }
  bool GetSwapBytes() override { return swap; }
  void SetSwapBytes(bool s) override { swap = s; }
};

// Knows the mode words ("C" "P" "R" "G" "V" for 0 to 4 of "QuobelModeEnum"),
// the words of "VARIANT_BOOL" ("0", and "1" for any other value), one word with quotes and one
// with a NUL under "Odd" (0 and 1). Anything else fails with kUnknownEnum.
class FakeEnumFormatter final : public IEnumFormatter {
 public:
  static constexpr HRESULT kUnknownEnum = MakeHResult(0x80040200u);
  std::vector<std::pair<std::wstring, LONG>> calls;

  HRESULT FormatEnum(std::wstring_view type_name, LONG value, std::wstring* command) override;
  HRESULT ParseEnum(std::wstring_view, std::wstring_view, LONG*) override { return E_NOTIMPL; }
  LONG GetMaxEnumLength(std::wstring_view) override { return 0; }
};

// FormatToString into an empty string with a FakeEnumFormatter; the result's
// bytes come back narrow (each character is one byte), with the HRESULT.
struct Formatted {
  HRESULT hr;
  std::string text;
};
Formatted Format(const wchar_t* format, ...);

// A zero-based one-dimensional array of count elements of type vt, copied
// from elements (owned by the caller, e.g. through CSafeArray).
SAFEARRAY* MakeVector(VARTYPE vt, const void* elements, ULONG count);
// A VT_BSTR vector of the texts.
SAFEARRAY* MakeBstrVector(const std::vector<std::wstring>& texts);

}  // namespace write_fakes
