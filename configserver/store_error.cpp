/*
 * Publishes a StoreError as the thread's COM error information and copies text into new BSTRs.
 */
#include "configserver/store_error.h"

HRESULT ReportStoreError(REFIID iid, const StoreError& error) noexcept {
  ComPtr<ICreateErrorInfo> info;
  // If the error object cannot be created, the HRESULT is still returned, only without a
  // description.
  if (SUCCEEDED(CreateErrorInfo(info.ReleaseAndGetAddressOf()))) {
    info->SetGUID(iid);
    info->SetSource(L"IviConfigServer");
    info->SetDescription(error.Description().c_str());
    ComPtr<IErrorInfo> readable;
    if (SUCCEEDED(info.As(&readable))) SetErrorInfo(0, readable.Get());
  }
  return error.Result();
}

void Deliver(std::wstring_view text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<ULONG>(text.size()));
  if (!*out) throw std::bad_alloc();
}
