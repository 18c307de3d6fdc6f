/*
 * Loads the listener test module with dlopen, clears its shared control block, and writes the
 * per-user registry keys that make its classes findable as in-process servers and trace listeners.
 */
#include "trace_listener_support.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/guid.h"
#include "platform/registry.h"
#include "trace/trace_xml_text.h"
#include "trace_listener.h"

LoadedTraceListeners::LoadedTraceListeners() {
  module_ = dlopen(TRACE_LISTENER_MODULE, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module_, nullptr) << dlerror();
  // On failure the object keeps control_ null, so Loaded() is false and Control() must not be
  // called.
  if (!module_) return;
  auto control = reinterpret_cast<TraceListenerControlFn>(dlsym(module_, kTraceListenerControlSymbol));
  EXPECT_NE(control, nullptr);
  if (!control) return;
  control_ = control();
  *control_ = TraceListenerControl();
}

LoadedTraceListeners::~LoadedTraceListeners() {
  if (module_) dlclose(module_);
}

void LoadedTraceListeners::Register(const CLSID& clsid, bool listener) {
  const std::wstring key = L"Software\\Classes\\CLSID\\" + FormatGuid(clsid);
  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, key + L"\\InprocServer32", L"",
                              WideFromUtf8(TRACE_LISTENER_MODULE)),
            S_OK);
  // Without the category key, the class can still be created by CLSID.
  if (listener) {
    ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser,
                                key + L"\\Implemented Categories\\" + FormatGuid(CATID_TraceListener), L"", L""),
              S_OK);
  }
}
