/*
 * Accepts a SAFEARRAY only if it is non-null, one-dimensional and zero-based, and unless VT_NULL
 * is expected, of the expected element type; each refusal goes through the reporter when one is
 * given.
 */
#include "formattedio/buffer/validate_safe_array.h"

namespace {

// With no reporter, a refusal is returned as E_INVALIDARG.
HRESULT Refuse(IErrorReporter* reporter, std::wstring_view text) {
  if (!reporter) return E_INVALIDARG;
  return reporter->ReportInvalidValue(L"psa", L"<Unknown Value>", text, L"");
}

}  // namespace

HRESULT ValidateSafeArray(SAFEARRAY* psa, VARTYPE expected, IErrorReporter* reporter) {
  if (!psa) return reporter ? reporter->ReportCurrentNullPointer(L"SAFEARRAY is NULL.", L"") : E_POINTER;
  if (SafeArrayGetDim(psa) != 1) return Refuse(reporter, L"SAFEARRAY is not one-dimensional.");
  LONG lower = -1;
  if (FAILED(SafeArrayGetLBound(psa, 1, &lower)) || lower != 0) return Refuse(reporter, L"SAFEARRAY is not zero-based.");
  // Passing VT_NULL skips the type check, so any element type passes.
  if (expected == VT_NULL) return S_OK;
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(psa, &vt)) || vt != expected) {
    return Refuse(reporter, L"SAFEARRAY was not of the expected type.");
  }
  return S_OK;
}
