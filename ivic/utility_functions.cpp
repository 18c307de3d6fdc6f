// The C functions of the inherent utility and operation interfaces.
#include <algorithm>
#include <limits>

#include "ivic/boundary.h"
#include "ivic/com_calls.h"
#include "ivic/session_bridge.h"
#include "vqQuobel.h"

namespace {

// A code wider than its C form is clamped to the C form's range, never cut to
// its low bits: a failed self-test's non-zero result stays non-zero, with its sign.
template <class CodeT>
CodeT ClampedCode(LONG value) {
  // The code is clamped rather than truncated: a self-test result of 65536 becomes 32767 for a
  // ViInt16, whereas its low 16 bits would read 0, a pass.
  return static_cast<CodeT>(
      std::clamp<LONG>(value, std::numeric_limits<CodeT>::min(), std::numeric_limits<CodeT>::max()));
}

// Self-test and error query: a 32-bit in/out code and a message, copied into
// a 256-byte buffer; the code's C form is CodeT.
template <class CodeT>
ViStatus CallCodeAndMessage(ViSession vi, HRESULT (IIviDriverUtility::*member)(LONG*, BSTR*), CodeT* code,
                            ViChar* message) {
  ComPtr<IIviDriverUtility> utility;
  if (const ViStatus status = IviC_GetDriverUtility(vi, &utility)) return status;
  // The member receives the caller's code as its starting value as well as writing it back.
  LONG value = *code;
  CBstr text;
  const HRESULT hr = (utility.Get()->*member)(&value, &text);
  const ViStatus status = IviC_StatusFromHResult(vi, hr);
  // On failure neither the code nor the message is written.
  if (FAILED(hr)) return status;
  *code = ClampedCode<CodeT>(value);
  // The message buffer is taken to hold 256 bytes; a null one gets nothing and the call yields the
  // size the text needs.
  const ViInt32 copied = IviC_CopyBstrToBuffer(text.Get(), message, kFixedBufferSize);
  // A non-zero status mapped from a success code outranks the copy's result, which is 0 or the
  // needed size.
  return status != 0 ? status : copied;
}

ViStatus RevisionQuery(ViSession vi, ViChar* driver_rev, ViChar* instr_rev) {
  ComPtr<IIviDriverIdentity> identity;
  if (const ViStatus status = IviC_GetDriverIdentity(vi, &identity)) return status;
  CBstr text;
  HRESULT hr = identity->get_Revision(&text);
  // A failed driver revision returns before either buffer is written.
  if (FAILED(hr)) return IviC_StatusFromHResult(vi, hr);
  // The driver revision's copy result is not reported; the firmware's is.
  IviC_CopyBstrToBuffer(text.Get(), driver_rev, kFixedBufferSize);
  // The firmware revision can still fail after the driver revision has already been copied.
  hr = identity->get_InstrumentFirmwareRevision(&text);
  const ViStatus status = IviC_StatusFromHResult(vi, hr);
  if (FAILED(hr)) return status;
  const ViInt32 copied = IviC_CopyBstrToBuffer(text.Get(), instr_rev, kFixedBufferSize);
  return status != 0 ? status : copied;
}

}  // namespace

extern "C" {

// Each expansion exports one argument-free function that fetches its interface and calls the
// member inside IviCSessionCall.
#define IVIC_PLAIN_CALL(Function, Fetch, Member)                                    \
  ViStatus Function(ViSession Vi) {                                                 \
    return IviCSessionCall(Vi, [&] { return IviC_CallMember(Vi, Fetch, Member); }); \
  }
IVIC_PLAIN_CALL(vqQuobel_reset, &IviC_GetDriverUtility, &IIviDriverUtility::Reset)
IVIC_PLAIN_CALL(vqQuobel_ResetWithDefaults, &IviC_GetDriverUtility, &IIviDriverUtility::ResetWithDefaults)
IVIC_PLAIN_CALL(vqQuobel_Disable, &IviC_GetDriverUtility, &IIviDriverUtility::Disable)
IVIC_PLAIN_CALL(vqQuobel_InvalidateAllAttributes, &IviC_GetDriverOperation,
                &IIviDriverOperation::InvalidateAllAttributes)
IVIC_PLAIN_CALL(vqQuobel_ClearInterchangeWarnings, &IviC_GetDriverOperation,
                &IIviDriverOperation::ClearInterchangeWarnings)
IVIC_PLAIN_CALL(vqQuobel_ResetInterchangeCheck, &IviC_GetDriverOperation, &IIviDriverOperation::ResetInterchangeCheck)
#undef IVIC_PLAIN_CALL

ViStatus vqQuobel_GetNextInterchangeWarning(ViSession Vi, ViInt32 BufferSize, ViChar Warning[]) {
  // The member runs before the copy, so even a size-only call (BufferSize 0 or a null Warning)
  // calls it, and the result is then the size needed.
  return IviCSessionCall(Vi, [&] {
    return IviC_CallGetText(Vi, &IviC_GetDriverOperation, &IIviDriverOperation::GetNextInterchangeWarning, BufferSize,
                            Warning);
  });
}

ViStatus vqQuobel_GetNextCoercionRecord(ViSession Vi, ViInt32 BufferSize, ViChar Record[]) {
  return IviCSessionCall(Vi, [&] {
    return IviC_CallGetText(Vi, &IviC_GetDriverOperation, &IIviDriverOperation::GetNextCoercionRecord, BufferSize,
                            Record);
  });
}

ViStatus vqQuobel_self_test(ViSession Vi, ViInt16* TestResult, ViChar TestMessage[]) {
  return IviCSessionCall(Vi, [&] {
    // Only TestResult is checked; a null TestMessage is passed on, and the copy-out rule then
    // writes nothing and returns the size needed.
    if (!TestResult) return IviC_NullParameter(Vi, L"TestResult");
    return CallCodeAndMessage(Vi, &IIviDriverUtility::SelfTest, TestResult, TestMessage);
  });
}

ViStatus vqQuobel_error_query(ViSession Vi, ViInt32* ErrorCode, ViChar ErrorMessage[]) {
  return IviCSessionCall(Vi, [&] {
    // ErrorCode is both read and written, so a null one is refused before the driver is reached.
    if (!ErrorCode) return IviC_NullParameter(Vi, L"ErrorCode");
    return CallCodeAndMessage(Vi, &IIviDriverUtility::ErrorQuery, ErrorCode, ErrorMessage);
  });
}

ViStatus vqQuobel_revision_query(ViSession Vi, ViChar DriverRev[], ViChar InstrRev[]) {
  return IviCSessionCall(Vi, [&] { return RevisionQuery(Vi, DriverRev, InstrRev); });
}

}  // extern "C"
