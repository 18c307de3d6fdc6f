// The process's global interface table and its built-in class object.
#include <map>

#include "platform/catch_as_hresult.h"
#include "platform/com_object.h"
#include "platform/com_runtime_detail.h"
#include "platform/light_mutex.h"
#include "platform/static_class_factory.h"

namespace {

// The table lives as long as the process.
class CGlobalInterfaceTable final : public CStaticObject<IGlobalInterfaceTable> {
 public:
  HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) override {
    if (!cookie) return E_INVALIDARG;
    *cookie = 0;
    if (!object) return E_INVALIDARG;
    IUnknown* held = nullptr;
    RETURN_IF_FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&held)));
    const HRESULT hr = CatchAsHResult([&] {
      std::lock_guard<CLightMutex> lock(mutex_);
      DWORD next = next_cookie_;
      while (next == 0 || entries_.count(next) != 0) ++next;
      entries_.emplace(next, held);
      next_cookie_ = next + 1;
      *cookie = next;
      return S_OK;
    });
    if (FAILED(hr)) held->Release();  // the table keeps no reference
    return hr;
  }

  HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
    IUnknown* held = nullptr;
    {
      std::lock_guard<CLightMutex> lock(mutex_);
      const auto entry = entries_.find(cookie);
      if (entry == entries_.end()) return E_INVALIDARG;
      held = entry->second;
      entries_.erase(entry);
    }
    // Outside the lock: the last release may run code that uses the table.
    held->Release();
    return S_OK;
  }

  HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    // The query runs under the lock, so the reference it hands out is taken
    // before a revoke on another thread can drop the table's own: the object
    // cannot end mid-get, and no extra reference of the table's is needed.
    std::lock_guard<CLightMutex> lock(mutex_);
    const auto entry = entries_.find(cookie);
    if (entry == entries_.end()) return E_INVALIDARG;
    return entry->second->QueryInterface(iid, object);
  }

 private:
  CLightMutex mutex_;
  std::map<DWORD, IUnknown*> entries_;  // each holds one reference
  DWORD next_cookie_ = 1;
};

// Never destroyed: registrations still held at exit may belong to modules
// whose code is no longer there to release them.
CGlobalInterfaceTable& Table() {
  static auto* table = new CGlobalInterfaceTable();
  return *table;
}

}  // namespace

namespace detail {

IClassFactory* GlobalInterfaceTableFactory() {
  static CSingletonClassFactory<CGlobalInterfaceTable, Table> factory;
  return &factory;
}

}  // namespace detail

extern "C" HRESULT CoGetStdGlobalInterfaceTable(IGlobalInterfaceTable** table) {
  if (!table) return E_INVALIDARG;
  *table = &Table();
  return S_OK;
}
