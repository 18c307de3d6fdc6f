// The trace-listener test module, loaded for the life of the object, and its
// classes registered in the trace-listener category of the current registry.
#pragma once

#include "platform/com_types.h"
#include "trace_listener_module.h"

class LoadedTraceListeners {
 public:
  // Loads the module and empties its control block (check Loaded()).
  LoadedTraceListeners();
  ~LoadedTraceListeners();
  LoadedTraceListeners(const LoadedTraceListeners&) = delete;
  LoadedTraceListeners& operator=(const LoadedTraceListeners&) = delete;

  bool Loaded() const { return control_ != nullptr; }
  TraceListenerControl& Control() { return *control_; }
  // Registers a class of the module as an in-process server; `listener` adds
  // it to the trace-listener category.
  void Register(const CLSID& clsid, bool listener = true);

 private:
  void* module_ = nullptr;
  TraceListenerControl* control_ = nullptr;
};
