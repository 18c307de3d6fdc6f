/*
 * Opens a named VISA resource through the VISA-COM resource manager and keeps the open session's
 * interfaces in ComPtr members, which the operations here check before they use them. Initialize
 * opens the generic session first and then drops any objects held from an earlier open.
 * OpenResource then opens the resource, takes its interfaces, creates a FormattedIO488 bound to
 * the message interface and sets up termination. A failed open releases everything and closes the
 * generic session again. ReleaseVisaComObjects serves Close, the destructor and failed opens, and
 * the Get...Interface methods hand out the held interfaces with a reference added.
 */
#include "iosession/visa_com_session.h"

#include "iosession/not_open.h"
#include "iosession/visa_value_translations.h"
#include "platform/com_runtime.h"
#include "platform/error_info.h"

namespace {

// Used only by the resource manager's Open in OpenResource, not by later I/O.
constexpr LONG kOpenTimeoutMs = 2000;

// Leaves `description` in the thread's error information for a VISA-COM
// component that could not be created, naming the interface asked for and the
// component's ProgID; returns `hr`.
HRESULT ReportMissingComponent(HRESULT hr, REFCLSID clsid, REFIID iid, const wchar_t* description) {
  ComPtr<ICreateErrorInfo> create;
  // Without an error object the caller still gets hr, only with no description.
  if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf()))) return hr;
  create->SetGUID(iid);
  create->SetDescription(description);
  LPOLESTR prog_id = nullptr;
  // The source is set only when the CLSID maps to a ProgID, and COM allocates that string, so
  // CoTaskMemFree releases it.
  if (SUCCEEDED(ProgIDFromCLSID(clsid, &prog_id))) {
    create->SetSource(prog_id);
    CoTaskMemFree(prog_id);
  }
  ComPtr<IErrorInfo> info;
  // The description is left on the current thread, where the caller can fetch it with
  // GetErrorInfo.
  if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
  return hr;
}

// Tries the per-process class, then the global one; only when both fail is error info set,
// carrying the second attempt's HRESULT.
HRESULT CreateResourceManager(ComPtr<IResourceManager>* manager) {
  HRESULT hr = CoCreateInstance(CLSID_VisaResourceManager, nullptr, CLSCTX_ALL, IidOf<IResourceManager>(),
                                reinterpret_cast<void**>(manager->ReleaseAndGetAddressOf()));
  if (SUCCEEDED(hr)) return hr;
  hr = CoCreateInstance(CLSID_VisaGlobalResourceManager, nullptr, CLSCTX_ALL, IidOf<IResourceManager>(),
                        reinterpret_cast<void**>(manager->ReleaseAndGetAddressOf()));
  if (SUCCEEDED(hr)) return hr;
  return ReportMissingComponent(
      hr, CLSID_VisaResourceManager, IidOf<IResourceManager>(),
      L"Could not create instance of VISA-COM Global Resource Manager Component. Make sure it is installed properly.");
}

HRESULT CreateFormattedIo(ComPtr<IFormattedIO488>* formatted_io) {
  const HRESULT hr = CoCreateInstance(CLSID_VisaFormattedIO488, nullptr, CLSCTX_ALL, IidOf<IFormattedIO488>(),
                                      reinterpret_cast<void**>(formatted_io->ReleaseAndGetAddressOf()));
  if (SUCCEEDED(hr)) return hr;
  return ReportMissingComponent(hr, CLSID_VisaFormattedIO488, IidOf<IFormattedIO488>(),
                                L"Could not create instance of VISA-COM FormattedIO488 Component. Make sure this "
                                L"component is properly installed.");
}

// A held interface (or null) with a reference added for the caller.
template <class I>
HRESULT HandOut(const ComPtr<I>& held, I** out) {
  // A null held interface gives *out = null with S_OK, so a missing facet is not an error here.
  if (!out) return E_POINTER;
  *out = held.Get();
  if (*out) (*out)->AddRef();
  return S_OK;
}

}  // namespace

CVisaComSession::~CVisaComSession() { ReleaseVisaComObjects(); }

HRESULT CVisaComSession::Initialize(const std::wstring& resource, IInstrErrorPoller* poller,
                                    IErrorReporter* reporter, IEnumFormatter* enum_formatter) {
  // When the base Initialize fails, the function returns at once and objects from an earlier open
  // stay held.
  RETURN_IF_FAILED(CIoSession::Initialize(resource, poller, reporter, enum_formatter));
  // A connection still held from an earlier open goes before a new one is made.
  ReleaseVisaComObjects();
  const HRESULT hr = OpenResource(resource);
  if (FAILED(hr)) {
    // Nothing of a failed open stays held, and the session does not look open.
    ReleaseVisaComObjects();
    CIoSession::Close();
  }
  return hr;
}

HRESULT CVisaComSession::OpenResource(const std::wstring& resource) {
  ComPtr<IResourceManager> manager;
  RETURN_IF_FAILED(CreateResourceManager(&manager));
  CBstr name(resource);
  CBstr no_options(L"");
  // ReleaseAndGetAddressOf drops any session_ still held before Open writes the new one.
  if (FAILED(manager->Open(name.Get(), VISA_NO_LOCK, kOpenTimeoutMs, no_options.Get(),
                           session_.ReleaseAndGetAddressOf()))) {
    return Reporter()->ReportIoError(L"Failed to open VISA resource.");
  }
  // A resource without a message or event-manager interface fails here, and Initialize then
  // releases the session just opened.
  RETURN_IF_FAILED(AttachVisaComSession(session_.Get()));
  RETURN_IF_FAILED(CreateFormattedIo(&formatted_io_));
  // Binds formatted I/O to this session's message interface, so it uses the same connection.
  RETURN_IF_FAILED(formatted_io_->putref_IO(message_.Get()));
  manager.Reset();
  const HRESULT configured = ConfigureTermination();
  // A success code from ConfigureTermination other than S_OK is flattened to S_OK.
  return FAILED(configured) ? configured : S_OK;
}

HRESULT CVisaComSession::AttachVisaComSession(IVisaSession* session) {
  // The assignment is skipped when OpenResource passes session_ itself.
  if (session != session_.Get()) session_ = session;
  RETURN_IF_FAILED(session_.As(&message_));
  RETURN_IF_FAILED(session_.As(&event_manager_));
  // Register, asynchronous and shared-register access are offered by some
  // resources only.
  static_cast<void>(session_.As(&register_));
  // Failures are ignored and the pointers stay null, so the matching Get...Interface later hands
  // out null with S_OK.
  static_cast<void>(session_.As(&async_message_));
  static_cast<void>(session_.As(&shared_register_));
  return S_OK;
}

HRESULT CVisaComSession::Close() {
  // Only the status of the VISA session's close is returned.
  CIoSession::Close();
  return ReleaseVisaComObjects();
}

HRESULT CVisaComSession::ReleaseVisaComObjects() {
  // The facets are reset first and the VISA session is closed last.
  formatted_io_.Reset();
  message_.Reset();
  register_.Reset();
  async_message_.Reset();
  shared_register_.Reset();
  event_manager_.Reset();
  if (!session_) return S_OK;
  const HRESULT hr = session_->Close();
  session_.Reset();
  return hr;
}

// CheckOpen with false always refuses, so this yields the not-open status through the reporter.
HRESULT CVisaComSession::RefuseVisaComNotOpen() { return ::CheckOpen(false, Reporter()); }

HRESULT CVisaComSession::ReadStatusByte(SHORT* status_byte) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  // The open check comes first, so on a closed session a null pointer is reported as not open.
  if (!status_byte) return Reporter()->ReportNullPointer(L"ReadStatusByte", L"psStatusByte", L"");
  return message_->ReadSTB(status_byte);
}

HRESULT CVisaComSession::Clear() {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return message_->Clear();
}

HRESULT CVisaComSession::LockResource(LONG access_mode, LONG timeout, const std::wstring& requested_key,
                                      std::wstring* access_key) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  LONG lock_type = 0;
  // An access mode that cannot be translated is reported there, before VISA-COM is called.
  RETURN_IF_FAILED(AccessModeToVisaCom(access_mode, &lock_type, *Reporter()));
  CBstr requested(requested_key);
  CBstr granted;
  const HRESULT hr = session_->LockRsrc(lock_type, timeout, requested.Get(), granted.ReleaseAndGetAddressOf());
  // *access_key changes only on success, and only when the caller gave one.
  if (SUCCEEDED(hr) && access_key) *access_key = granted.Str();
  return hr;
}

HRESULT CVisaComSession::UnlockResource() {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return session_->UnlockRsrc();
}

// There is no open check here, so a closed session hands out null with S_OK.
HRESULT CVisaComSession::GetSessionInterface(IVisaSession** session) { return HandOut(session_, session); }

HRESULT CVisaComSession::GetFormattedIoInterface(IFormattedIO488** formatted_io) {
  RETURN_IF_FAILED(HandOut(formatted_io_, formatted_io));
  // S_FALSE tells the caller that no formatted I/O object is held and *formatted_io is null.
  return formatted_io_ ? S_OK : S_FALSE;
}

HRESULT CVisaComSession::GetMessageInterface(IMessage** message) { return HandOut(message_, message); }

HRESULT CVisaComSession::GetAsyncMessageInterface(IAsyncMessage** async_message) {
  return HandOut(async_message_, async_message);
}

HRESULT CVisaComSession::GetRegisterInterface(IRegister** registers) { return HandOut(register_, registers); }

HRESULT CVisaComSession::GetSharedRegisterInterface(ISharedRegister** shared_register) {
  return HandOut(shared_register_, shared_register);
}

HRESULT CVisaComSession::GetEventManagerInterface(IEventManager** event_manager) {
  return HandOut(event_manager_, event_manager);
}
