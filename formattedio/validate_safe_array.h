// The shape check of a SAFEARRAY handed in by a caller: present, one
// dimension, lower bound 0 and, unless `expected` is VT_NULL, that element type.
// With a reporter the refusal is reported (message 22 for a null array,
// message 8 otherwise); without one it is E_POINTER or E_INVALIDARG.
#pragma once

#include "contracts/i_error_reporter.h"
#include "platform/variant.h"

[[nodiscard]] HRESULT ValidateSafeArray(SAFEARRAY* psa, VARTYPE expected, IErrorReporter* reporter);
