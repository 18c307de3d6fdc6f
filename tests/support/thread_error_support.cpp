/*
 * Sets and reads the calling thread's COM error object, so tests can check what a failing call
 * left behind.
 */
#include "thread_error_support.h"

#include <gtest/gtest.h>

#include "platform/bstr.h"
#include "platform/error_info.h"

void SetThreadErrorDescription(const wchar_t* description) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.ReleaseAndGetAddressOf()), S_OK);
  create->SetDescription(description);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(create.As(&info), S_OK);
  ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);
}

std::wstring ThreadErrorDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK) return L"<none>";
  CBstr description;
  info->GetDescription(&description);
  return description.Str();
}
