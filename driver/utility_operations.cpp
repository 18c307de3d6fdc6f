// The instrument-wide operations of the driver: reset with defaults, disable,
// self-test, the status clearing and the instrument-status poll.
#include "contracts/keep_timeout.h"
#include "driver/driver.h"
#include "driver/name_text.h"
#include "iosession/i_io_session.h"
#include "quobel_interfaces.h"

namespace {

// Query error, device-dependent error, execution error, command error.
constexpr LONG kEventStatusErrorBits = 0x3C;

}  // namespace

HRESULT CDriver::ResetWithDefaults() {
  const HRESULT hr = Reset();
  if (FAILED(hr)) return hr;
  return ApplyInherentOptions();
}

HRESULT CDriver::ApplyInherentOptions() {
  ComPtr<IIviDriverOperation> operation;
  RETURN_IF_FAILED(
      QueryInterface(IidOf<IIviDriverOperation>(), reinterpret_cast<void**>(operation.ReleaseAndGetAddressOf())));
  const CDriverOptions initial = initial_options_;
  RETURN_IF_FAILED(operation->put_Cache(ToVariantBool(initial.Cache)));
  RETURN_IF_FAILED(operation->put_InterchangeCheck(ToVariantBool(initial.InterchangeCheck)));
  RETURN_IF_FAILED(operation->put_QueryInstrumentStatus(ToVariantBool(initial.QueryInstrumentStatus)));
  RETURN_IF_FAILED(operation->put_RangeCheck(ToVariantBool(initial.RangeCheck)));
  RETURN_IF_FAILED(operation->put_RecordCoercions(ToVariantBool(initial.RecordCoercions)));
  return operation->put_Simulate(ToVariantBool(initial.Simulate));
}

// Disable resets the instrument, so it forgets the cached state as Reset does.
HRESULT CDriver::Disable() { return ResetInstrument(identity_.DisableTimeout); }

HRESULT CDriver::SelfTest(LONG* result, BSTR* message) {
  SysFreeString(*message);
  *message = nullptr;
  *result = 0;
  if (options_.Simulate) return CopyOut(L"Selftest passed", message);
  const LONG timeout = identity_.SelfTestTimeout;
  RETURN_IF_FAILED(OwnQuery(timeout, [&](IIoSession& session) {
    return session.QueryNumber(std::wstring(L"*TST?"), result, true, timeout);
  }));
  return CopyOut(*result != 0 ? L"Selftest failed" : L"Selftest passed", message);
}

HRESULT CDriver::put_QueryInstrumentStatus(VARIANT_BOOL val) {
  options_.QueryInstrumentStatus = val != 0;
  if (options_.QueryInstrumentStatus && !options_.Simulate) return ClearStatus();
  return S_OK;
}

HRESULT CDriver::PollInstrumentErrors() {
  if (!options_.QueryInstrumentStatus) return S_OK;
  std::wstring reply;
  bool failed = FAILED(OwnQuery(kKeepTimeout, [&](IIoSession& session) {
    RETURN_IF_FAILED(session.WriteStringNoPoll(std::wstring(L"*ESR?"), true, kKeepTimeout));
    return session.ReadStringNoPoll(&reply, kKeepTimeout);
  }));
  if (failed) {
    GetIoSession()->Clear();  // device clear after an I/O failure; its result does not change the outcome
  } else {
    failed = (ParseLeadingInteger(reply) & kEventStatusErrorBits) != 0;
  }
  return failed ? GetErrorReporter()->ReportInstrumentError(L"") : S_OK;
}
