// The control block of the trace-listener module that the listener tests
// register in the trace-listener category. Its classes:
// - kRecordingListener: records every OnTraceEvent call and then runs the
//   test's hook (which may call back into the trace on the same thread);
// - kFailingListener: counts its calls and fails each with DISP_E_EXCEPTION;
// - kMemberlessListener: an IDispatch without OnTraceEvent;
// - kPlainObject: no IDispatch at all.
// The module exports the block by name.
#pragma once

#include <string>
#include <vector>

#include "platform/com_types.h"
#include "platform/guid.h"

inline constexpr CLSID kRecordingListener = {0xC1A55001, 0x7E57, 0x4A11, {0x8B, 0x01, 0, 0, 0, 0, 0, 1}};
inline constexpr CLSID kFailingListener = {0xC1A55002, 0x7E57, 0x4A11, {0x8B, 0x01, 0, 0, 0, 0, 0, 2}};
inline constexpr CLSID kMemberlessListener = {0xC1A55003, 0x7E57, 0x4A11, {0x8B, 0x01, 0, 0, 0, 0, 0, 3}};
inline constexpr CLSID kPlainObject = {0xC1A55004, 0x7E57, 0x4A11, {0x8B, 0x01, 0, 0, 0, 0, 0, 4}};

struct TraceEventCall {
  VARTYPE types[4];  // as passed, the first argument first
  ULONG process_id;
  std::wstring identifier;
  LONG kind;
  std::wstring record;
};

struct TraceListenerControl {
  // Set by the test: run inside each recorded call.
  void (*on_event)(void* context) = nullptr;
  void* context = nullptr;
  // Seen by the module.
  std::vector<TraceEventCall> recorded;
  int failing_calls = 0;
  int objects_alive = 0;
};

using TraceListenerControlFn = TraceListenerControl* (*)();
inline constexpr char kTraceListenerControlSymbol[] = "TraceListenerControlBlock";
