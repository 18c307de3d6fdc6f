/*
 * Makes a reference-counted ITypeInfo that keeps its own copy of a TypeDescription and answers
 * GetTypeAttr and GetDocumentation from it; CreateTypeInfo makes each one.
 */
#include "platform/type_info.h"

#include <new>

#include "platform/com_object.h"

namespace {

class CTypeInfo final : public CCountedObject<CTypeInfo, ITypeInfo> {
 public:
  explicit CTypeInfo(const TypeDescription& description) : description_(description) {}

  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    // Each call returns a fresh heap copy, which the caller hands back to ReleaseTypeAttr for
    // deletion.
    if (!attr) return E_INVALIDARG;
    *attr = new (std::nothrow) TYPEATTR(description_.attr);
    return *attr ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* doc_string, DWORD* help_context,
                           BSTR* help_file) override {
    if (member != MEMBERID_NIL) return TYPE_E_ELEMENTNOTFOUND;
    // Every requested string is allocated into its holder before any out-pointer is written, so a
    // failed allocation writes none of them.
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
  // A copy of the description, so only its strings must outlive this object.
  const TypeDescription description_;
};

}  // namespace

HRESULT CreateTypeInfo(const TypeDescription& description, ITypeInfo** out) {
  // The new object goes to *out, and nothrow new turns a failed allocation into E_OUTOFMEMORY.
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CTypeInfo(description);
  return *out ? S_OK : E_OUTOFMEMORY;
}
