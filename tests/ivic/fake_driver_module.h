// The control block of the stand-in driver module that the init tests
// register as the driver's class: what its objects do, and what was done to
// them. The module exports it by name.
#pragma once

#include <string>

#include "platform/com_types.h"

struct FakeDriverControl {
  // Set by the test.
  bool refuse_unknown_query = false;  // QueryInterface(IUnknown) fails, so registering the object fails
  HRESULT initialize_result = S_OK;
  const wchar_t* initialize_error = nullptr;  // description left as COM error information, or none
  // Seen by the module.
  int objects_alive = 0;
  int initializes = 0;
  int closes = 0;
  std::wstring resource;
  std::wstring options;
  bool options_null = false;
  VARIANT_BOOL id_query = 0;
  VARIANT_BOOL reset = 0;
};

using FakeDriverControlFn = FakeDriverControl* (*)();
inline constexpr char kFakeDriverControlSymbol[] = "FakeDriverControlBlock";
