// CTraceListeners: the automation objects that receive the finished trace
// records, one of each class registered in the trace-listener category
// (include/trace_listener.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dispatch.h"

class CTraceListeners {
 public:
  // Replaces the list with a new object of each class of the category. A class
  // that cannot be created or has no IDispatch is left out; a failure of the
  // category listing is returned and leaves the list empty.
  HRESULT CreateFromCategory();
  void Clear() { listeners_.clear(); }
  bool Empty() const { return listeners_.empty(); }
  size_t Count() const { return listeners_.size(); }

  // Calls OnTraceEvent(process_id, identifier, kind, record) on each listener;
  // a listener without that member or whose call fails is passed over.
  void Fire(uint32_t process_id, std::wstring_view identifier, LONG kind, std::wstring_view record) const;

 private:
  std::vector<ComPtr<IDispatch>> listeners_;
};
