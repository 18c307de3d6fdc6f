// ProgID <-> class identifier lookups in HKEY_CLASSES_ROOT, and the task
// allocator that hands their text to the caller.
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/catch_as_hresult.h"
#include "platform/com_runtime.h"
#include "platform/registry.h"

extern "C" {

// Text from ProgIDFromCLSID is allocated here, so callers release it with CoTaskMemFree.
void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes); }
void CoTaskMemFree(void* block) { std::free(block); }

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id) {
  if (!prog_id) return E_INVALIDARG;
  *prog_id = nullptr;
  return CatchAsHResult([&] {
    std::wstring text;
    const HRESULT hr =
        RegistryGetString(RegistryHive::ClassesRoot, L"CLSID\\" + FormatGuid(clsid) + L"\\ProgID", L"", &text);
    if (hr == E_REGISTRY_NOT_FOUND) return REGDB_E_CLASSNOTREG;
    if (hr == E_OUTOFMEMORY) return hr;
    if (FAILED(hr)) return REGDB_E_READREGDB;
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!copy) return E_OUTOFMEMORY;
    // Copies the terminating null too.
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    *prog_id = copy;
    return S_OK;
  });
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid) {
  if (!prog_id || !clsid) return E_INVALIDARG;
  return CatchAsHResult([&] {
    std::wstring text;
    const HRESULT hr = RegistryGetString(RegistryHive::ClassesRoot, std::wstring(prog_id) + L"\\CLSID", L"", &text);
    if (hr == E_OUTOFMEMORY) return hr;
    // Any read failure other than lack of memory, and text that is not a GUID, both report a bad
    // class string.
    if (FAILED(hr) || !ParseGuid(text, clsid)) return CO_E_CLASSSTRING;
    return S_OK;
  });
}

}  // extern "C"
