// BSTR: a wchar_t string preceded by its 32-bit byte length, allocated and freed
// only through the Sys* functions below. A null BSTR is the empty string.
#pragma once

#include <string>
#include <string_view>
#include <memory>
#include <utility>

#include "platform/com_types.h"
#include "platform/export.h"

using BSTR = wchar_t*;

extern "C" {
VQ_PLATFORM_API BSTR SysAllocString(const wchar_t* text);
// Copies `length` characters of text (or leaves them zero when text is null).
VQ_PLATFORM_API BSTR SysAllocStringLen(const wchar_t* text, ULONG length);
// Allocates `bytes` bytes of payload, copied from data when it is not null.
VQ_PLATFORM_API BSTR SysAllocStringByteLen(const char* data, ULONG bytes);
VQ_PLATFORM_API void SysFreeString(BSTR bstr);
VQ_PLATFORM_API ULONG SysStringLen(BSTR bstr);
VQ_PLATFORM_API ULONG SysStringByteLen(BSTR bstr);
// Replaces *bstr with a copy of text; returns 0 when out of memory.
VQ_PLATFORM_API int SysReAllocString(BSTR* bstr, const wchar_t* text);
}

// Scoped owner of one BSTR.
class CBstr {
 public:
  CBstr() = default;
  explicit CBstr(std::wstring_view text) : b_(SysAllocStringLen(text.data(), Len(text))) {}
  CBstr(const CBstr&) = delete;
  CBstr& operator=(const CBstr&) = delete;
  CBstr(CBstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
  CBstr& operator=(CBstr&& other) noexcept {
    if (this != std::addressof(other)) Attach(other.Detach());
    return *this;
  }
  ~CBstr() { SysFreeString(b_); }

  BSTR Get() const { return b_; }
  BSTR* operator&() { return ReleaseAndGetAddressOf(); }
  BSTR* ReleaseAndGetAddressOf() {
    Attach(nullptr);
    return &b_;
  }
  void Attach(BSTR b) {
    SysFreeString(b_);
    b_ = b;
  }
  BSTR Detach() { return std::exchange(b_, nullptr); }
  ULONG Length() const { return SysStringLen(b_); }
  std::wstring_view View() const { return b_ ? std::wstring_view(b_, Length()) : std::wstring_view(); }
  std::wstring Str() const { return std::wstring(View()); }

 private:
  static ULONG Len(std::wstring_view t) { return static_cast<ULONG>(t.size()); }
  BSTR b_ = nullptr;
};

// The text of a BSTR (null reads as empty).
inline std::wstring_view BstrView(BSTR b) {
  return b ? std::wstring_view(b, SysStringLen(b)) : std::wstring_view();
}
