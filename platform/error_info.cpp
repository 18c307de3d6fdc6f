/*
 * Keeps one COM error object per thread. CreateErrorInfo returns a new CErrorObject through its
 * ICreateErrorInfo side. The caller fills it with the setters and queries it for IErrorInfo.
 * SetErrorInfo then puts one reference in the thread's slot, and GetErrorInfo moves that reference
 * out, leaving the slot empty. The slot releases whatever it still holds when the thread ends.
 */
#include "platform/error_info.h"

#include <atomic>
#include <string>

#include "platform/catch_as_hresult.h"
#include "platform/thread_exit_safe.h"

namespace {

// One object serves both interfaces; both sides share the same reference count and the same stored
// text.
class CErrorObject final : public IErrorInfo, public ICreateErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // IUnknown is answered with the IErrorInfo base, so every IUnknown query yields the same
    // pointer.
    if (iid == IidOf<IUnknown>() || iid == IidOf<IErrorInfo>()) {
      *object = static_cast<IErrorInfo*>(this);
    } else if (iid == IidOf<ICreateErrorInfo>()) {
      *object = static_cast<ICreateErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is read before the delete, because members are gone once the object is deleted.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return Copy(source_, out); }
  HRESULT GetDescription(BSTR* out) override { return Copy(description_, out); }
  HRESULT GetHelpFile(BSTR* out) override { return Copy(help_file_, out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (!out) return E_INVALIDARG;
    *out = help_context_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPCOLESTR text) override { return Store(text, &source_); }
  HRESULT SetDescription(LPCOLESTR text) override { return Store(text, &description_); }
  HRESULT SetHelpFile(LPCOLESTR text) override { return Store(text, &help_file_); }
  HRESULT SetHelpContext(DWORD context) override {
    help_context_ = context;
    return S_OK;
  }

 private:
  static HRESULT Copy(const std::wstring& text, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<ULONG>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // A null text is stored as the empty string, so a later GetSource or similar call returns an
  // empty BSTR.
  static HRESULT Store(LPCOLESTR text, std::wstring* field) noexcept {
    return CatchAsHResult([&] {
      field->assign(text ? text : L"");
      return S_OK;
    });
  }

  // Starts at 1 for the creator's reference, which CreateErrorInfo hands out without an AddRef.
  std::atomic<ULONG> refs_{1};
  GUID guid_ = GUID_NULL;
  std::wstring source_, description_, help_file_;
  DWORD help_context_ = 0;
};

// The thread's slot owns one reference; it is released when the thread ends.
struct ThreadSlot {
  IErrorInfo* info = nullptr;
  ~ThreadSlot() {
    if (info) info->Release();
  }
};

// Null once the thread's exit has released the slot: error information set
// after that is not kept.
ThreadSlot* Slot() { return ThreadExitSafe<ThreadSlot>(); }

}  // namespace

extern "C" {

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (!out) return E_INVALIDARG;
  // Nothrow new lets running out of memory come back as E_OUTOFMEMORY through this C export rather
  // than as an exception.
  auto* object = new (std::nothrow) CErrorObject();
  *out = object ? static_cast<ICreateErrorInfo*>(object) : nullptr;
  return object ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  ThreadSlot* const slot = Slot();
  // Once the thread's exit has run, the object is neither referenced nor kept, yet the call still
  // reports S_OK.
  if (!slot) return S_OK;
  // AddRef comes before the old object's Release, so setting the object already in the slot never
  // drops its count to zero.
  if (info) info->AddRef();
  IErrorInfo* old = slot->info;
  slot->info = info;
  if (old) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  ThreadSlot* const slot = Slot();
  if (!slot) return S_FALSE;
  *out = slot->info;
  slot->info = nullptr;
  return *out ? S_OK : S_FALSE;
}

}  // extern "C"
