#include "platform/type_info.h"

#include <atomic>
#include <new>

namespace {

class CTypeInfo final : public ITypeInfo {
 public:
  explicit CTypeInfo(const TypeDescription& description) : description_(description) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid != IidOf<IUnknown>() && iid != IidOf<ITypeInfo>()) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    *attr = new (std::nothrow) TYPEATTR(description_.attr);
    return *attr ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* doc_string, DWORD* help_context,
                           BSTR* help_file) override {
    if (member != MEMBERID_NIL) return TYPE_E_ELEMENTNOTFOUND;
    CBstr texts[3];
    const wchar_t* const sources[] = {description_.name, description_.doc_string, description_.help_file};
    BSTR* const outs[] = {name, doc_string, help_file};
    for (int i = 0; i < 3; ++i) {
      if (!outs[i] || !sources[i]) continue;
      texts[i].Attach(SysAllocString(sources[i]));
      if (!texts[i].Get()) return E_OUTOFMEMORY;
    }
    for (int i = 0; i < 3; ++i) {
      if (outs[i]) *outs[i] = texts[i].Detach();
    }
    if (help_context) *help_context = description_.help_context;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  const TypeDescription description_;
};

}  // namespace

HRESULT CreateTypeInfo(const TypeDescription& description, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CTypeInfo(description);
  return *out ? S_OK : E_OUTOFMEMORY;
}
