// A failure of the platform's own code that says in words what it met: the
// HRESULT, with the text as the description of the thread's error information.
#pragma once

#include <string>

#include "platform/error_info.h"
#include "platform/unknown.h"

inline HRESULT ReportWithDescription(HRESULT hr, const std::wstring& text) {
  ComPtr<ICreateErrorInfo> create;
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(CreateErrorInfo(create.ReleaseAndGetAddressOf())) && SUCCEEDED(create->SetDescription(text.c_str())) &&
      SUCCEEDED(create.As(&info))) {
    SetErrorInfo(0, info.Get());
  }
  return hr;
}
