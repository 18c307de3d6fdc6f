/*
 * Implements the BSTR allocators over malloc. Each string is one block holding a 32-bit byte
 * length, then the payload, then a wide NUL, and the BSTR handed out points just past the length.
 * Every allocator builds its block through Allocate, and Base steps back from a BSTR to the
 * block's start for freeing and for reading the length.
 */
#include "platform/bstr.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

// Allocates prefix + payload + a wide NUL, zeroed at the end.
BSTR Allocate(ULONG bytes) {
  // Refuses a payload whose length, prefix and terminator together would not fit 32 bits; bytes =
  // 0xFFFFFFFF returns null instead of wrapping the malloc size.
  if (bytes > std::numeric_limits<uint32_t>::max() - kPrefix - sizeof(wchar_t)) return nullptr;
  auto* base = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(wchar_t)));
  if (!base) return nullptr;
  const uint32_t len = bytes;
  std::memcpy(base, &len, kPrefix);
  std::memset(base + kPrefix + bytes, 0, sizeof(wchar_t));
  return reinterpret_cast<BSTR>(base + kPrefix);
}

char* Base(BSTR b) { return reinterpret_cast<char*>(b) - kPrefix; }

}  // namespace

extern "C" {

BSTR SysAllocString(const wchar_t* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<ULONG>(std::wcslen(text)));
}

BSTR SysAllocStringLen(const wchar_t* text, ULONG length) {
  // Keeps length * sizeof(wchar_t) within 32 bits before Allocate checks the room for the prefix
  // and terminator.
  if (length > std::numeric_limits<uint32_t>::max() / sizeof(wchar_t)) return nullptr;
  BSTR b = Allocate(static_cast<ULONG>(length * sizeof(wchar_t)));
  if (!b) return nullptr;
  if (text) {
    std::memcpy(b, text, length * sizeof(wchar_t));
  } else {
    std::memset(b, 0, length * sizeof(wchar_t));
  }
  return b;
}

BSTR SysAllocStringByteLen(const char* data, ULONG bytes) {
  BSTR b = Allocate(bytes);
  if (!b) return nullptr;
  char* payload = reinterpret_cast<char*>(b);
  if (data) {
    std::memcpy(payload, data, bytes);
  } else {
    std::memset(payload, 0, bytes);
  }
  return b;
}

void SysFreeString(BSTR bstr) {
  if (bstr) std::free(Base(bstr));
}

ULONG SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  uint32_t len;
  std::memcpy(&len, Base(bstr), kPrefix);
  return len;
}

// Integer division, so an odd byte count from SysStringByteLen loses its stray bytes; a null BSTR
// gives 0.
ULONG SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(wchar_t); }

int SysReAllocString(BSTR* bstr, const wchar_t* text) {
  if (!bstr) return 0;
  BSTR copy = SysAllocString(text);
  // A null text gives a null copy, which counts as success because a null BSTR is the empty
  // string; only a failed copy of real text keeps *bstr and returns 0. Copying before freeing lets
  // text point into the old *bstr.
  if (text && !copy) return 0;
  SysFreeString(*bstr);
  *bstr = copy;
  return 1;
}

}  // extern "C"
