// The process's global interface table, through which every IVI-C session
// reaches its driver object from any thread.
#pragma once

#include "platform/com_runtime.h"

// The standard table: the one object that creating its class gives, without
// a class lookup on every call.
inline HRESULT IviC_GetInterfaceTable(ComPtr<IGlobalInterfaceTable>* table) {
  IGlobalInterfaceTable* raw = nullptr;
  const HRESULT hr = CoGetStdGlobalInterfaceTable(&raw);
  if (SUCCEEDED(hr)) table->Attach(raw);
  return hr;
}
