// The built-in component-category manager: answers from the registry.
#include "platform/component_categories.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/catch_as_hresult.h"
#include "platform/com_object.h"
#include "platform/com_runtime_detail.h"
#include "platform/registry.h"
#include "platform/static_class_factory.h"

namespace {

// A required_count of all ones puts no condition on required categories, and ClassesOf then skips
// RequiresOnly. A count of 0 is different: it admits only classes that require nothing.
inline constexpr ULONG kAnyRequired = static_cast<ULONG>(-1);

class CClassEnumerator final : public CCountedObject<CClassEnumerator, IEnumCLSID> {
 public:
  explicit CClassEnumerator(std::vector<CLSID> classes) : classes_(std::move(classes)) {}

  // Hands out the next classes from the fixed snapshot. With 5 classes, next_ at 3 and count 4, it
  // copies 2, leaves next_ at 5 and returns S_FALSE; next_ never passes the size, so the
  // subtraction cannot wrap.
  HRESULT Next(ULONG count, CLSID* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (count > 0 && !out) return E_POINTER;
    const size_t n = std::min<size_t>(count, classes_.size() - next_);
    std::copy_n(classes_.begin() + static_cast<ptrdiff_t>(next_), n, out);
    next_ += n;
    if (fetched) *fetched = static_cast<ULONG>(n);
    return n == count ? S_OK : S_FALSE;
  }

 private:
  std::vector<CLSID> classes_;
  size_t next_ = 0;
};

std::wstring ClassKey(const CLSID& clsid) { return L"CLSID\\" + FormatGuid(clsid); }

// Any success result other than S_OK from RegistryKeyExists means the subkey is absent and stops
// the check with *yes false, while a failure is passed up. An empty span leaves *yes true.
HRESULT ImplementsAll(const CLSID& clsid, std::span<const CATID> categories, bool* yes) {
  *yes = false;
  for (const CATID& category : categories) {
    const HRESULT hr =
        RegistryKeyExists(RegistryHive::ClassesRoot, ClassKey(clsid) + L"\\Implemented Categories\\" + FormatGuid(category));
    if (hr != S_OK) return FAILED(hr) ? hr : S_OK;
  }
  *yes = true;
  return S_OK;
}

HRESULT RequiresOnly(const CLSID& clsid, std::span<const CATID> offered, bool* yes) {
  std::vector<std::wstring> names;
  RETURN_IF_FAILED(RegistryListSubkeys(RegistryHive::ClassesRoot, ClassKey(clsid) + L"\\Required Categories", &names));
  *yes = std::all_of(names.begin(), names.end(), [&](const std::wstring& name) {
    CATID category;
    return ParseGuid(name, &category) && std::find(offered.begin(), offered.end(), category) != offered.end();
  });
  return S_OK;
}

HRESULT ClassesOf(std::span<const CATID> implemented, const CATID* required, ULONG required_count,
                  std::vector<CLSID>* classes) {
  std::vector<std::wstring> names;
  RETURN_IF_FAILED(RegistryListSubkeys(RegistryHive::ClassesRoot, L"CLSID", &names));
  for (const std::wstring& name : names) {
    CLSID clsid;
    // Subkeys of CLSID that are not GUID names are skipped rather than treated as errors.
    if (!ParseGuid(name, &clsid)) continue;
    bool fits = false;
    // A registry failure for any one class ends the whole enumeration instead of skipping that
    // class.
    RETURN_IF_FAILED(ImplementsAll(clsid, implemented, &fits));
    if (fits && required_count != kAnyRequired) {
      RETURN_IF_FAILED(RequiresOnly(clsid, {required, required_count}, &fits));
    }
    if (fits) classes->push_back(clsid);
  }
  return S_OK;
}

// The manager keeps no state and lives as long as the process.
class CCategoryManager final : public CStaticObject<ICatInformation> {
 public:
  HRESULT EnumClassesOfCategories(ULONG implemented_count, const CATID* implemented, ULONG required_count,
                                  const CATID* required, IEnumCLSID** classes) override {
    if (!classes) return E_POINTER;
    *classes = nullptr;
    // Null arrays are accepted only with a zero count, and required is not looked at when
    // required_count is kAnyRequired.
    if ((implemented_count > 0 && !implemented) ||
        (required_count != kAnyRequired && required_count > 0 && !required)) {
      return E_INVALIDARG;
    }
    // Allocation failures while collecting become E_OUTOFMEMORY here; *classes is set only at the
    // end, so it stays null on every failure.
    return CatchAsHResult([&] {
      std::vector<CLSID> found;
      RETURN_IF_FAILED(ClassesOf({implemented, implemented_count}, required, required_count, &found));
      *classes = new CClassEnumerator(std::move(found));
      return S_OK;
    });
  }
};

CCategoryManager& Manager() {
  static CCategoryManager manager;
  return manager;
}

}  // namespace

namespace detail {

IClassFactory* CategoryManagerFactory() {
  static CSingletonClassFactory<CCategoryManager, Manager> factory;
  return &factory;
}

}  // namespace detail
