// _Driver<T>: the COM layer of the driver object: reference count, the
// recursive object lock, ISupportErrorInfo, IProvideClassInfo2, and the entry
// frame that every COM method of the class runs.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

#include "driver/com_entry.h"
#include "driver/driver.h"
#include "driver/entry_trace.h"
#include "driver/method_table.h"
#include "platform/catch_as_hresult.h"
#include "platform/error_info.h"
#include "platform/recursive_lock.h"
#include "quobel_interfaces.h"
#include "resources/type_library.h"

// The interfaces for which the class sets error information.
bool SupportsErrorInfo(REFIID iid);

template <class T>
class _Driver : public CDriver, public ISupportErrorInfo, public IProvideClassInfo2 {
 public:
  // Runs one COM entry: lock, call context, initialisation check, error
  // clearing, out-pointer checks, trace record, then `body` (the member frame
  // and its hook). Nothing thrown inside escapes: an allocation failure becomes
  // E_OUTOFMEMORY, an HResultError its HRESULT, anything else E_UNEXPECTED.
  template <class Body>
  HRESULT RunEntry(MethodId id, OutParams outs, Body&& body) noexcept {
    return RunEntry(id, TraceInputs{}, outs, std::forward<Body>(body));
  }
  // The same for an entry with in-parameters: `ins` are their trace records.
  template <class Body>
  HRESULT RunEntry(MethodId id, TraceInputs ins, OutParams outs, Body&& body) noexcept {
    return CatchAsHResult([&]() -> HRESULT {
      std::lock_guard<CRecursiveLock> lock(object_lock_);
      const CMethodDescriptor& descriptor = Descriptor(id);
      CDriver* driver = GetDriverNode();
      driver->PushCallContext(descriptor);
      CallContextGuard guard(driver);
      if (NeedsInitialization(id) && !driver->IsInitialized()) return ReportError(MessageId::NotConnected, {});
      SetErrorInfo(0, nullptr);
      for (const OutParam& out : outs) {
        if (!out.ptr) return ReportError(MessageId::NullPointer, {descriptor.MethodName(), out.name});
      }
      for (const OutParam& out : outs) {
        if (out.reset) out.reset(out.ptr);
      }
      CTraceLog* log = driver->GetTraceLog();
      if (!NeedsTraceRecord(log, id)) {
        const HRESULT hr = CatchAsHResult(body);
        if (log && log->HasCloseRequest()) log->CloseFile();  // as a record's end does
        return hr;
      }
      // The record sees the call's final result, a failure thrown inside included.
      CMethodTrace trace(log, descriptor, ins, TraceBeginOf(id));
      AddOutRecords(trace, id, outs);
      const HRESULT hr = CatchAsHResult(body);
      trace.End(hr);
      return hr;
    });
  }

  CRecursiveLock& ObjectLock() { return object_lock_; }

  // ISupportErrorInfo: answered without the object lock or a call context.
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return SupportsErrorInfo(iid) ? S_OK : S_FALSE; }

  // IProvideClassInfo2.
  HRESULT GetClassInfo(ITypeInfo** type_info) override {
    if (!type_info) return E_POINTER;
    return CreateTypeInfo(kQuobelCoclassType, type_info);
  }
  HRESULT GetGUID(DWORD kind, GUID* guid) override {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = GUID_NULL;  // the class has no event interface
    return E_FAIL;
  }

 protected:
  ULONG InternalAddRef() { return ++refs_; }
  ULONG InternalRelease() {
    const ULONG left = --refs_;
    if (left == 0) {
      static_cast<T*>(this)->FinalRelease();
      delete static_cast<T*>(this);
    }
    return left;
  }

 private:
  class CallContextGuard {
   public:
    explicit CallContextGuard(CDriver* driver) : driver_(driver) {}
    ~CallContextGuard() {
      try {
        driver_->PopCallContext();
      } catch (...) {  // the push above guarantees an entry to pop
      }
    }

   private:
    CDriver* driver_;
  };

  std::atomic<ULONG> refs_{0};
  CRecursiveLock object_lock_;
};
