/*
 * Implements the generic driver's inherent IVI members. Getters pass identity, option or session
 * fields to the Answer overloads, which reject a null out-pointer and then write it, with CopyOut
 * allocating each BSTR. Setters change option flags, and some refuse a value because of the
 * identity record or the options saved by the last Initialize. A locked vector of method
 * descriptors is the call-context stack. Members the driver does not support return the error
 * reporter's result instead of acting.
 */
#include "driver/driver.h"

#include "driver/name_text.h"
#include "platform/hresult_error.h"

// Moves the oldest record out, then drops its emptied slot; on an empty queue it returns false and
// leaves *record as it was.
bool CCoercionRecordQueue::Pop(std::wstring* record) {
  if (records_.empty()) return false;
  *record = std::move(records_.front());
  records_.pop_front();
  return true;
}

CDriver::CDriver() { call_contexts_.reserve(16); }
CDriver::~CDriver() = default;

HRESULT CDriver::OnFinalConstruct() {
  // The queue exists only after final construction, so GetNextCoercionRecord tests the pointer;
  // its limit is coercion_record_limit_, 1000 unless changed before this runs.
  coercion_records_ = std::make_unique<CCoercionRecordQueue>(coercion_record_limit_);
  return S_OK;
}

void CDriver::OnFinalRelease() { CNode::OnFinalRelease(); }

const CMethodDescriptor& CDriver::GetCallContext() {
  std::lock_guard<CLightMutex> guard(call_context_lock_);
  // An empty stack means no COM call is in progress, and this variant then throws E_FAIL as
  // HResultError; code that may run outside a call uses FindCallContext, which gives nullptr
  // instead.
  if (call_contexts_.empty()) throw HResultError(E_FAIL);
  return *call_contexts_.back();
}

const CMethodDescriptor* CDriver::FindCallContext() {
  std::lock_guard<CLightMutex> guard(call_context_lock_);
  return call_contexts_.empty() ? nullptr : call_contexts_.back();
}

std::wstring CDriver::GetModel() const { return initialized_ ? instrument_model_ : std::wstring(); }

std::wstring CDriver::GetPhysicalName(std::wstring_view virtual_name) const {
  // Keys are case-folded, so "ch1" and "CH1" find the same entry; an unmapped name passes through
  // as given.
  const auto found = virtual_to_physical_.find(FoldCase(virtual_name));
  std::wstring name = found == virtual_to_physical_.end() ? std::wstring(virtual_name) : found->second;
  // Only the text after the first "!!" is returned, so a mapped value "Out!!CH1" gives "CH1"; a
  // value without "!!" is returned whole.
  const size_t separator = name.find(L"!!");
  return separator == std::wstring::npos ? name : name.substr(separator + 2);
}

std::wstring CDriver::GetVirtualName(std::wstring_view physical_name) const {
  const auto found = physical_to_virtual_.find(FoldCase(physical_name));
  return found == physical_to_virtual_.end() ? std::wstring(physical_name) : found->second;
}

std::wstring CDriver::QualifyName(std::wstring_view prefix, std::wstring_view name) const {
  std::wstring key = std::wstring(prefix) + L"!!" + std::wstring(name);
  // The built key is looked up as is, without FoldCase: with prefix "Out" and name "CH1" the
  // result is "Out!!CH1" when physical_names_ holds that key, else "CH1".
  return physical_names_.count(key) ? key : std::wstring(name);
}

HRESULT CDriver::CopyOut(std::wstring_view text, BSTR* val) {
  *val = SysAllocStringLen(text.data(), static_cast<ULONG>(text.size()));
  // SysAllocStringLen gives null only when allocation fails; an empty text still yields an empty
  // BSTR.
  return *val ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDriver::Answer(std::wstring_view method, BSTR* val, std::wstring_view text) {
  if (!val) return GetErrorReporter()->ReportNullPointer(method, L"val", L"");
  return CopyOut(text, val);
}

HRESULT CDriver::Answer(std::wstring_view method, VARIANT_BOOL* val, bool flag) {
  if (!val) return GetErrorReporter()->ReportNullPointer(method, L"val", L"");
  *val = ToVariantBool(flag);
  return S_OK;
}

HRESULT CDriver::Answer(std::wstring_view method, LONG* val, LONG value) {
  if (!val) return GetErrorReporter()->ReportNullPointer(method, L"val", L"");
  *val = value;
  return S_OK;
}

HRESULT CDriver::get_Initialized(VARIANT_BOOL* val) { return Answer(L"get_Initialized", val, initialized_); }

HRESULT CDriver::LockObject() { return GetErrorReporter()->ReportMethodNotSupported(L"LockObject", L""); }
HRESULT CDriver::UnlockObject() { return GetErrorReporter()->ReportMethodNotSupported(L"UnlockObject", L""); }

HRESULT CDriver::get_Description(BSTR* val) { return Answer(L"get_Description", val, identity_.Description); }
HRESULT CDriver::get_Revision(BSTR* val) { return Answer(L"get_Revision", val, identity_.Revision); }
HRESULT CDriver::get_Vendor(BSTR* val) { return Answer(L"get_Vendor", val, identity_.Vendor); }
HRESULT CDriver::get_GroupCapabilities(BSTR* val) {
  return Answer(L"get_GroupCapabilities", val, identity_.GroupCapabilities);
}
HRESULT CDriver::get_Identifier(BSTR* val) { return Answer(L"get_Identifier", val, identity_.Identifier); }

HRESULT CDriver::get_InstrumentFirmwareRevision(BSTR* val) {
  return Answer(L"get_InstrumentFirmwareRevision", val,
                IsSimulating() ? L"Sim" + identity_.Revision : firmware_revision_);
}

HRESULT CDriver::get_InstrumentManufacturer(BSTR* val) {
  return Answer(L"get_InstrumentManufacturer", val, IsSimulating() ? identity_.Vendor : instrument_manufacturer_);
}

HRESULT CDriver::get_InstrumentModel(BSTR* val) { return Answer(L"get_InstrumentModel", val, instrument_model_); }

HRESULT CDriver::get_SpecificationMajorVersion(LONG* val) {
  return Answer(L"get_SpecificationMajorVersion", val, identity_.SpecificationMajorVersion);
}

HRESULT CDriver::get_SpecificationMinorVersion(LONG* val) {
  return Answer(L"get_SpecificationMinorVersion", val, identity_.SpecificationMinorVersion);
}

HRESULT CDriver::get_SupportedInstrumentModels(BSTR* val) {
  return Answer(L"get_SupportedInstrumentModels", val, identity_.SupportedInstrumentModels);
}

HRESULT CDriver::get_LogicalName(BSTR* val) { return Answer(L"get_LogicalName", val, logical_name_); }
HRESULT CDriver::get_IoResourceDescriptor(BSTR* val) {
  return Answer(L"get_IoResourceDescriptor", val, resource_descriptor_);
}
HRESULT CDriver::get_DriverSetup(BSTR* val) { return Answer(L"get_DriverSetup", val, settings_.driver_setup); }

HRESULT CDriver::get_Cache(VARIANT_BOOL* val) { return Answer(L"get_Cache", val, options_.Cache); }
HRESULT CDriver::get_InterchangeCheck(VARIANT_BOOL* val) {
  return Answer(L"get_InterchangeCheck", val, options_.InterchangeCheck);
}
HRESULT CDriver::get_QueryInstrumentStatus(VARIANT_BOOL* val) {
  return Answer(L"get_QueryInstrumentStatus", val, options_.QueryInstrumentStatus);
}
HRESULT CDriver::get_RangeCheck(VARIANT_BOOL* val) { return Answer(L"get_RangeCheck", val, options_.RangeCheck); }
HRESULT CDriver::get_RecordCoercions(VARIANT_BOOL* val) {
  return Answer(L"get_RecordCoercions", val, options_.RecordCoercions);
}
HRESULT CDriver::get_Simulate(VARIANT_BOOL* val) { return Answer(L"get_Simulate", val, options_.Simulate); }

HRESULT CDriver::put_Cache(VARIANT_BOOL val) {
  options_.Cache = val != 0;
  // Invalidating every entry means a later re-enable reads values again instead of answering from
  // ones cached before.
  if (!options_.Cache) InvalidateAllCacheEntries();
  return S_OK;
}

HRESULT CDriver::put_InterchangeCheck(VARIANT_BOOL val) {
  // False is always accepted; true only when the identity record supports interchange checking,
  // otherwise the flag keeps its value and the value is reported as unsupported.
  if (!val) {
    options_.InterchangeCheck = false;
    return S_OK;
  }
  if (identity_.InterchangeCheckSupported) {
    options_.InterchangeCheck = true;
    return S_OK;
  }
  return GetErrorReporter()->ReportEnumValueNotSupported(L"VARIANT_TRUE", L"val", L"put_InterchangeCheck", L"");
}


HRESULT CDriver::put_RangeCheck(VARIANT_BOOL val) {
  options_.RangeCheck = val != 0;
  return S_OK;
}

HRESULT CDriver::put_RecordCoercions(VARIANT_BOOL val) {
  options_.RecordCoercions = val != 0;
  return S_OK;
}

HRESULT CDriver::put_Simulate(VARIANT_BOOL val) {
  if (val) {
    options_.Simulate = true;
    return S_OK;
  }
  // Switching simulation on is always allowed; switching it off is refused when the last
  // Initialize started with Simulate set, and the flag then stays true.
  if (initial_options_.Simulate) return GetErrorReporter()->ReportSimulationStateLocked(L"");
  options_.Simulate = false;
  return S_OK;
}

HRESULT CDriver::InvalidateAllAttributes() {
  InvalidateAllCacheEntries();
  return S_OK;
}

HRESULT CDriver::ClearInterchangeWarnings() {
  return GetErrorReporter()->ReportMethodNotSupported(L"ClearInterchangeWarnings", L"");
}

HRESULT CDriver::GetNextInterchangeWarning(BSTR* val) {
  if (!val) return GetErrorReporter()->ReportNullPointer(L"GetNextInterchangeWarning", L"pbstrWarning", L"");
  *val = nullptr;
  return GetErrorReporter()->ReportMethodNotSupported(L"GetNextInterchangeWarning", L"");
}

HRESULT CDriver::ResetInterchangeCheck() {
  return GetErrorReporter()->ReportMethodNotSupported(L"ResetInterchangeCheck", L"");
}

HRESULT CDriver::GetNextCoercionRecord(BSTR* val) {
  std::wstring record;
  if (!val) return GetErrorReporter()->ReportNullPointer(L"GetNextCoercionRecord", L"val", L"");
  // With recording off or the queue missing or empty, record stays empty and the caller receives
  // an empty string.
  if (options_.RecordCoercions && coercion_records_) coercion_records_->Pop(&record);
  return CopyOut(record, val);
}

HRESULT CDriver::AttachToExistingCSession(LONG) {
  return GetErrorReporter()->ReportMethodNotSupported(L"AttachToExistingCSession", L"");
}

HRESULT CDriver::get_NativeCHandle(LONG* val) {
  // Answer rejects a null pointer and writes zero to the out-value first; the call then fails as
  // unsupported regardless.
  RETURN_IF_FAILED(Answer(L"get_NativeCHandle", val, 0));
  return GetErrorReporter()->ReportPropertyNotSupported(L"get_NativeCHandle", L"");
}
