/*
 * Implements the lifetime of VARIANT values (init, clear, deep copy) and conversion among numbers,
 * booleans and strings. VariantChangeType hands differing types to Convert, which takes one of
 * three paths: formatting a number as text for VT_BSTR; an exact sign-and-magnitude path when both
 * source and target are 64-bit-capable integers; otherwise a double read from the source (parsed
 * if it is text), then rounded and range-checked for the target. VariantCopy and VariantChangeType
 * build their result apart and clear dest only once it exists, so a failure leaves dest as it was.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/case_fold.h"
#include "platform/text_encoding.h"
#include "platform/variant.h"
#include "platform/white_space.h"

namespace {

// VT_BOOL counts as an integer so that Convert prints it through the integer branch of to_chars.
bool IsInteger(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: case VT_BOOL:
      return true;
    default:
      return false;
  }
}

// The numeric value of a scalar variant, as a double.
bool ReadNumber(const VARIANT& v, double* out) {
  switch (v.vt) {
    case VT_I1: *out = v.cVal; return true;
    case VT_UI1: *out = v.bVal; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_UI2: *out = v.uiVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_UI4: *out = v.ulVal; return true;
    case VT_INT: *out = v.intVal; return true;
    case VT_UINT: *out = v.uintVal; return true;
    case VT_I8: *out = static_cast<double>(v.llVal); return true;
    case VT_UI8: *out = static_cast<double>(v.ullVal); return true;
    case VT_R4: *out = v.fltVal; return true;
    case VT_R8: *out = v.dblVal; return true;
    // boolVal is read as a signed number, so VARIANT_TRUE becomes -1.
    case VT_BOOL: *out = v.boolVal; return true;
    case VT_EMPTY: *out = 0; return true;
    default: return false;
  }
}

HRESULT ParseText(const VARIANT& v, double* out) {
  // Only blanks and tabs are trimmed, so " 12 " parses but "12\n" is a type mismatch.
  const std::wstring_view trimmed = TrimEnds(BstrView(v.bstrVal), IsBlank<wchar_t>);
  if (trimmed.empty()) return DISP_E_TYPEMISMATCH;
  for (const std::wstring_view word : {L"true", L"false"}) {
    if (EqualsIgnoreCase(trimmed, word)) {
      *out = word[0] == L't' ? -1 : 0;
      return S_OK;
    }
  }
  const std::string text = WideToNarrow(trimmed);
  // from_chars accepts no leading '+', so one is stepped over; "+7" reads 7, while "++7" still
  // fails.
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(begin, end, *out);
  // The whole text must be consumed: "1e3" gives 1000, but "12abc" is rejected.
  if (result.ec != std::errc() || result.ptr != end) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

// The exact value of an integer variant: its magnitude and sign (doubles
// cannot hold every 64-bit value).
bool ReadExactInteger(const VARIANT& v, bool* negative, ULONGLONG* magnitude) {
  LONGLONG signed_value = 0;
  switch (v.vt) {
    case VT_UI1: *negative = false; *magnitude = v.bVal; return true;
    case VT_UI2: *negative = false; *magnitude = v.uiVal; return true;
    case VT_UI4: *negative = false; *magnitude = v.ulVal; return true;
    case VT_UINT: *negative = false; *magnitude = v.uintVal; return true;
    case VT_UI8: *negative = false; *magnitude = v.ullVal; return true;
    case VT_I1: signed_value = v.cVal; break;
    case VT_I2: signed_value = v.iVal; break;
    case VT_I4: signed_value = v.lVal; break;
    case VT_INT: signed_value = v.intVal; break;
    case VT_I8: signed_value = v.llVal; break;
    default: return false;
  }
  *negative = signed_value < 0;
  *magnitude = *negative ? 0 - static_cast<ULONGLONG>(signed_value) : static_cast<ULONGLONG>(signed_value);
  return true;
}

// A 16-, 32- or 64-bit unsigned target, or VT_I8, from an exact integer.
HRESULT ExactToWide(bool negative, ULONGLONG magnitude, VARTYPE vt, VARIANT* out) {
  constexpr ULONGLONG kI8Max = 0x7FFFFFFFFFFFFFFFull;
  switch (vt) {
    case VT_I8:
      // A negative value may reach one past kI8Max, which is exactly the magnitude of the smallest
      // LONGLONG.
      if (magnitude > (negative ? kI8Max + 1 : kI8Max)) return DISP_E_OVERFLOW;
      out->llVal = negative ? static_cast<LONGLONG>(0 - magnitude) : static_cast<LONGLONG>(magnitude);
      return S_OK;
    case VT_UI8:
      // Negative zero is allowed, so an unsigned target accepts magnitude 0 whatever the sign.
      if (negative && magnitude != 0) return DISP_E_OVERFLOW;
      out->ullVal = magnitude;
      return S_OK;
    case VT_UI4:
      if ((negative && magnitude != 0) || magnitude > 0xFFFFFFFFull) return DISP_E_OVERFLOW;
      out->ulVal = static_cast<ULONG>(magnitude);
      return S_OK;
    case VT_UI2:
      if ((negative && magnitude != 0) || magnitude > 0xFFFFull) return DISP_E_OVERFLOW;
      out->uiVal = static_cast<USHORT>(magnitude);
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

bool IsWideInteger(VARTYPE vt) { return vt == VT_UI2 || vt == VT_UI4 || vt == VT_I8 || vt == VT_UI8; }

HRESULT ToInteger(double value, double low, double high, double* rounded) {
  if (std::isnan(value)) return DISP_E_OVERFLOW;
  // In the default rounding mode, halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
  // 4.
  const double r = std::nearbyint(value);  // banker's rounding, as automation does
  if (r < low || r > high) return DISP_E_OVERFLOW;
  *rounded = r;
  return S_OK;
}

HRESULT Convert(const VARIANT& src, VARTYPE vt, VARIANT* out) {
  if (vt == VT_BSTR) {
    double d = 0;
    if (!ReadNumber(src, &d)) return DISP_E_TYPEMISMATCH;
    std::wstring text;
    if (src.vt == VT_BOOL) {
      text = src.boolVal ? L"True" : L"False";
    } else {
      char buf[64];
      // Integer sources print without a fraction (VT_I4 42 gives "42"). Reals use the shortest
      // text that reads back the same (0.5 gives "0.5").
      const auto r = IsInteger(src.vt) ? std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d))
                                       : std::to_chars(buf, buf + sizeof buf, d);
      text = NarrowToWide(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    }
    out->bstrVal = SysAllocStringLen(text.data(), static_cast<ULONG>(text.size()));
    if (!out->bstrVal) return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    return S_OK;
  }
  bool negative = false;
  ULONGLONG magnitude = 0;
  // Without this path, VT_I8 9007199254740993 sent to VT_UI8 would pass through a double and
  // become 9007199254740992.
  if (IsWideInteger(vt) && ReadExactInteger(src, &negative, &magnitude)) {
    RETURN_IF_FAILED(ExactToWide(negative, magnitude, vt, out));
    out->vt = vt;
    return S_OK;
  }
  double d = 0;
  if (src.vt == VT_BSTR) {
    RETURN_IF_FAILED(ParseText(src, &d));
  } else if (!ReadNumber(src, &d)) {
    return DISP_E_TYPEMISMATCH;
  }
  double r = 0;
  switch (vt) {
    case VT_BOOL: out->boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_R8: out->dblVal = d; break;
    case VT_R4: out->fltVal = static_cast<float>(d); break;
    case VT_I2:
      RETURN_IF_FAILED(ToInteger(d, -32768.0, 32767.0, &r));
      out->iVal = static_cast<SHORT>(r);
      break;
    case VT_I4:
      RETURN_IF_FAILED(ToInteger(d, -2147483648.0, 2147483647.0, &r));
      out->lVal = static_cast<LONG>(r);
      break;
    case VT_UI1:
      RETURN_IF_FAILED(ToInteger(d, 0.0, 255.0, &r));
      out->bVal = static_cast<BYTE>(r);
      break;
    case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
      // Text, reals and booleans: through the exact path once rounded. The
      // bounds keep the double inside the 64-bit range before the cast.
      RETURN_IF_FAILED(ToInteger(d, -9223372036854775808.0, 18446744073709549568.0, &r));
      negative = r < 0;
      // A negative r is cast through LONGLONG first, because converting a negative double straight
      // to an unsigned type is undefined.
      magnitude = negative ? 0 - static_cast<ULONGLONG>(static_cast<LONGLONG>(r)) : static_cast<ULONGLONG>(r);
      RETURN_IF_FAILED(ExactToWide(negative, magnitude, vt, out));
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  out->vt = vt;
  return S_OK;
}

}  // namespace

extern "C" {

void VariantInit(VARIANT* v) {
  if (!v) return;
  // Zeroing the whole struct clears the reserved words and every union member, not only the active
  // one.
  std::memset(static_cast<void*>(v), 0, sizeof(VARIANT));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // A by-reference variant does not own what it points to, so nothing is freed for it.
  if ((v->vt & VT_BYREF) == 0) {
    if (v->vt & VT_ARRAY) {
      RETURN_IF_FAILED(SafeArrayDestroy(v->parray));
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  // Without this early return, clearing dest would free the strings or arrays that copy still
  // points at.
  if (dest == src) return S_OK;
  // Starting from a shallow copy carries the scalar members over. Only the owned parts are
  // replaced below.
  VARIANT copy = *src;
  if ((src->vt & VT_BYREF) == 0) {
    if (src->vt & VT_ARRAY) {
      RETURN_IF_FAILED(SafeArrayCopy(src->parray, &copy.parray));
    } else if (src->vt == VT_BSTR && src->bstrVal) {
      copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
      src->punkVal->AddRef();
    }
  }
  // dest is cleared only after every allocation has succeeded, so a failed copy leaves dest
  // untouched.
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT /*flags*/, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  // A conversion to the same type is a deep copy, so strings and arrays are duplicated rather than
  // shared.
  if (src->vt == vt) return VariantCopy(dest, src);
  VARIANT result;
  VariantInit(&result);
  // Converting into a local VARIANT first reads src completely before dest is cleared, which is
  // what lets dest and src be the same variant.
  RETURN_IF_FAILED(Convert(*src, vt, &result));
  VariantClear(dest);
  *dest = result;
  return S_OK;
}

}  // extern "C"
