// Initialize and Close, their steps, the instrument reset, and the driver's
// enumeration formatter and model queries.
#include <algorithm>
#include <string>

#include "contracts/keep_timeout.h"
#include "driver/driver.h"
#include "driver/enum_tables.h"
#include "driver/name_text.h"
#include "iosession/i_io_session.h"
#include "platform/reply_insert.h"
#include "platform/text_encoding.h"
#include "quobel_interfaces.h"

namespace {

// The member in progress, or none outside a COM call.
std::wstring_view MemberKey(CDriver& driver) {
  const CMethodDescriptor* call = driver.FindCallContext();
  return call ? std::wstring_view(call->DisplayName()) : std::wstring_view();
}

}  // namespace

HRESULT CDriver::ProcessResourceAndOptions(BSTR resource_name, BSTR option_string) {
  option_string_ = std::wstring(BstrView(option_string));
  resource_descriptor_.clear();
  logical_name_.clear();
  // Every Initialize starts clean: no model, DRIVERSETUP text or map of an
  // earlier Initialize carries over.
  settings_ = COptionSettings();
  instrument_model_.clear();
  initial_settings_.clear();
  virtual_to_physical_.clear();
  physical_to_virtual_.clear();
  options_ = CDriverOptions();

  const StoreStepResult step = LoadConfigStoreAndOptions(BstrView(resource_name));
  options_ = settings_.options;
  // A failing call of the store ends the processing as it stands.
  if (step.server_failure) return step.hr;
  if (options_.Simulate && instrument_model_.empty()) instrument_model_ = identity_.DefaultModel;
  initial_options_ = options_;
  return step.hr;
}

namespace {

// Runs one DRIVERSETUP processing; a Model item that it names becomes the
// instrument model, over what came before.
template <class Processing>
HRESULT TakingModel(COptionSettings& settings, std::wstring& model, Processing processing) {
  settings.model.clear();
  const HRESULT hr = processing();
  if (!settings.model.empty()) model = settings.model;
  return hr;
}

}  // namespace

HRESULT CDriver::ApplyDriverSetup(std::wstring_view text) {
  return TakingModel(settings_, instrument_model_,
                     [&] { return ProcessDriverSetup(*GetErrorReporter(), text, &settings_, &trace_log_); });
}

HRESULT CDriver::ApplyOptionString() {
  return TakingModel(settings_, instrument_model_,
                     [&] { return ParseOptionString(*GetErrorReporter(), option_string_, &settings_, &trace_log_); });
}

HRESULT CDriver::ApplyModelSetting() {
  GetInitialSetting(initial_settings_, L"model", &instrument_model_);  // left alone when absent
  return S_OK;
}

HRESULT CDriver::Initialize(BSTR resource_name, VARIANT_BOOL id_query, VARIANT_BOOL reset, BSTR option_string) {
  if (!resource_name) return ReportInvalidValue(L"Initialize", L"ResourceName", LONG{0});
  if (initialized_) return GetErrorReporter()->ReportAlreadyInitialized(L"");
  id_query_requested_ = id_query != 0;
  reset_requested_ = reset != 0;
  RETURN_IF_FAILED(ProcessResourceAndOptions(resource_name, option_string));
  if (options_.InterchangeCheck && !identity_.InterchangeCheckSupported) {
    return GetErrorReporter()->ReportUnknownOptionValue(L"True",
                                                        L"Interchange checking is not supported by the driver.");
  }
  std::wstring refusal;
  const HRESULT traced = trace_log_.StartTracing(identity_.Identifier, &refusal);
  // A refused trace file keeps its own HRESULT and says which file and why.
  if (FAILED(traced)) return refusal.empty() ? traced : GetErrorReporter()->ReportText(traced, refusal);
  // From here on a failure ends the trace file with this call's record.
  HRESULT hr = OpenIoSession();
  if (FAILED(hr)) {
    trace_log_.RequestClose();
    return hr;
  }
  initialized_ = true;

  if (options_.QueryInstrumentStatus) hr = ClearStatus();
  if (SUCCEEDED(hr)) hr = QueryInstrumentIdentity();
  if (SUCCEEDED(hr) && id_query_requested_ && !IsModelKnown()) {
    hr = GetErrorReporter()->ReportIdQueryFailed(L"Unrecognized model: " + ReplyInsert(instrument_model_) + L".");
  }
  if (SUCCEEDED(hr)) hr = InitializeNode(this, nullptr);
  if (SUCCEEDED(hr)) hr = InitializeIo();
  if (SUCCEEDED(hr)) hr = ReinitChildNodes();
  if (SUCCEEDED(hr) && reset_requested_) {
    ComPtr<IIviDriverUtility> utility;
    hr = QueryInterface(IidOf<IIviDriverUtility>(), reinterpret_cast<void**>(utility.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr) && FAILED(utility->Reset())) hr = GetErrorReporter()->ReportResetFailed(L"");
  }
  if (FAILED(hr)) {
    // No connection stays open after a failed Initialize.
    CloseIoSession();
    initialized_ = false;
    trace_log_.RequestClose();
  }
  return hr;
}

HRESULT CDriver::Close() {
  if (!initialized_) return GetErrorReporter()->ReportNotConnected(L"");
  // The file ends with the record of this call.
  trace_log_.RequestClose();
  CloseIoSession();
  AttributeCache().Clear();
  initialized_ = false;
  RETURN_IF_FAILED(ResetChildNodes());
  RETURN_IF_FAILED(OnClose());
  return DestroyChildNodes();
}

HRESULT CDriver::OpenIoSession() {
  if (options_.Simulate) return S_OK;
  IIoSession* session = GetIoSession();
  if (!session) return GetErrorReporter()->ReportIoError(L"No I/O session is available.");
  RETURN_IF_FAILED(session->Initialize(resource_descriptor_, this, GetErrorReporter(), this));
  session_open_ = true;
  return S_OK;
}

HRESULT CDriver::ClearStatus() {
  if (options_.Simulate) return S_OK;
  return GetIoSession()->WriteString(std::wstring(L"*CLS"), true, kKeepTimeout);
}

// The reply is read into a buffer of the bound and one byte more, so a longer
// one is known without being kept; OwnQuery discards its rest before the
// status poll, which would otherwise read that rest as its own answer.
HRESULT CDriver::QueryInstrumentIdentity() {
  if (options_.Simulate) return S_OK;
  // The identity of an earlier session is no marker for this one.
  identification_reply_.clear();
  std::string reply(kMaxIdentityBytes + 1, '\0');
  LONG length = 0;
  RETURN_IF_FAILED(OwnQuery(kKeepTimeout, [&](IIoSession& session) {
    RETURN_IF_FAILED(session.WriteStringNoPoll(std::wstring(L"*IDN?"), true, kKeepTimeout));
    return session.ReadBytesNoPoll(reinterpret_cast<BYTE*>(reply.data()), kMaxIdentityBytes + 1, &length, false,
                                   kKeepTimeout);
  }));
  if (length > kMaxIdentityBytes) {
    return GetErrorReporter()->ReportIdQueryFailed(L"The instrument's identity reply is longer than " +
                                                   std::to_wstring(kMaxIdentityBytes) + L" bytes.");
  }
  RETURN_IF_FAILED(GetIoSession()->PollInstrumentStatus());
  reply.resize(static_cast<size_t>(std::max<LONG>(length, 0)));
  StoreIdentification(NarrowToWide(reply));
  return S_OK;
}

// Every comma separates a field, so an empty field keeps its place:
// "A,B,,1.0" has no serial number and the firmware revision "1.0".
void CDriver::StoreIdentification(std::wstring_view reply) {
  identification_reply_ = std::wstring(reply);
  std::wstring* fields[] = {&instrument_manufacturer_, &instrument_model_, &serial_number_, &firmware_revision_};
  size_t start = 0;
  for (std::wstring* field : fields) {
    if (start > reply.size()) {
      field->clear();
      continue;
    }
    const size_t comma = reply.find(L',', start);
    const size_t end = comma == std::wstring_view::npos ? reply.size() : comma;
    *field = std::wstring(TrimWhiteSpace(reply.substr(start, end - start)));
    start = comma == std::wstring_view::npos ? reply.size() + 1 : comma + 1;
  }
}

// Whether a session is open is recorded when it opens: switching simulation on
// later must not leave the connection open.
HRESULT CDriver::CloseIoSession() {
  if (!session_open_) return S_OK;
  session_open_ = false;
  IIoSession* session = GetIoSession();
  return session ? session->Close() : S_OK;
}

HRESULT CDriver::Reset() { return ResetInstrument(identity_.ResetTimeout); }

// After the reset, whether or not it succeeded, nothing the cache holds can be
// trusted.
HRESULT CDriver::ResetInstrument(LONG timeout) {
  HRESULT hr = S_OK;
  if (!options_.Simulate) {
    LONG ignored = 0;
    hr = OwnQuery(timeout, [&](IIoSession& session) {
      return session.QueryNumber(std::wstring(L"*RST;*OPC?"), &ignored, true, timeout);
    });
  }
  ApplyToTree();
  InvalidateAllCacheEntries();
  return hr;
}

HRESULT CDriver::FormatEnum(std::wstring_view type_name, LONG value, std::wstring* command) {
  return FormatEnumValue(*GetErrorReporter(), type_name, MemberKey(*this), GetModel(), value, command);
}

HRESULT CDriver::ParseEnum(std::wstring_view type_name, std::wstring_view reply, LONG* value) {
  return ParseEnumValue(*GetErrorReporter(), type_name, MemberKey(*this), GetModel(), reply, value);
}

LONG CDriver::GetMaxEnumLength(std::wstring_view type_name) { return MaxEnumLength(type_name, MemberKey(*this)); }

bool CDriver::IsModelKnown() { return initialized_ && IsKnownModel(GetModel()); }

bool CDriver::IsModelInFamily(std::wstring_view family) {
  return initialized_ && ::IsModelInFamily(GetModel(), family);
}

bool CDriver::IsModel(std::wstring_view model) { return initialized_ && GetModel() == model; }
