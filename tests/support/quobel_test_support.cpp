/*
 * Copies the thread's COM error information into a plain ThreadError; GetErrorInfo also clears it,
 * and with none present, present stays false.
 */
#include "quobel_test_support.h"

#include <gtest/gtest.h>

ThreadError TakeThreadError() {
  ThreadError e;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK) return e;
  e.present = true;
  info->GetGUID(&e.iid);
  CBstr text;
  info->GetSource(&text);
  e.source = text.Str();
  info->GetDescription(&text);
  e.description = text.Str();
  info->GetHelpFile(&text);
  e.help_file = text.Str();
  info->GetHelpContext(&e.help_context);
  return e;
}
