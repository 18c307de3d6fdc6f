/*
 * Holds the root of the loaded element tree behind a mutex, replaces it as a whole when
 * Deserialize reads a file, and builds driver sessions and software-module collections on a
 * snapshot of that root. Each lookup copies the shared root pointer under the lock first. The
 * items a lookup returns therefore keep their tree alive after a later Deserialize swaps in
 * another one.
 */
#include "configserver/config_store.h"

#include <cstdlib>
#include <mutex>

#include "configserver/store_file_reader.h"
#include "configserver/store_items.h"
#include "configserver/store_object.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"

namespace {

class CConfigStore final : public CStoreObject<CConfigStore, IIviConfigStore> {
 public:
  // Until a Deserialize succeeds, lookups search this empty IviConfigStore element, so they find
  // nothing instead of reading a null root.
  CConfigStore() : root_(std::make_shared<const StoreElement>(StoreElement{L"IviConfigStore", {}, {}})) {}

  HRESULT get_ProcessDefaultLocation(BSTR* location) override {
    return Get(location, [] {
      const char* path = std::getenv(kIviConfigStoreVariable);
      // An unset variable gives an empty string, not a failure.
      return NarrowToWide(path ? path : "");
    });
  }

  HRESULT get_MasterLocation(BSTR* location) override {
    return Get(location, [] {
      std::wstring path;
      const HRESULT hr =
          RegistryGetString(RegistryHive::LocalMachine, kIviConfigServerKey, kIviMasterStoreValue, &path);
      // A missing value is not an error; the getter then delivers an empty path.
      if (FAILED(hr) && hr != E_REGISTRY_NOT_FOUND) {
        throw StoreError(hr, L"The registry value that names the master configuration store cannot be read.");
      }
      return path;
    });
  }

  HRESULT Deserialize(BSTR location) override {
    return StoreCall<IIviConfigStore>([&] {
      // Reading and parsing run outside the lock and throw before root_ is touched, so a failed
      // load keeps the previous tree.
      std::shared_ptr<const StoreElement> loaded = ReadStoreFile(WideToNarrow(BstrView(location)));
      const std::lock_guard lock(mutex_);
      root_ = std::move(loaded);
      return S_OK;
    });
  }

  HRESULT GetDriverSession(BSTR name, IIviDriverSession** session) override {
    return Get(session, [&] { return FindDriverSession(BstrView(name)); });
  }

  HRESULT get_SoftwareModules(IIviSoftwareModuleCollection** modules) override {
    return Get(modules, [&] {
      const std::shared_ptr<const StoreElement> root = Root();
      return NewStoreCollection<IIviSoftwareModule>(StoreNode{root, root.get()});
    });
  }

 private:
  std::shared_ptr<const StoreElement> Root() const {
    const std::lock_guard lock(mutex_);
    return root_;
  }

  // A session's own name comes before a logical name of the same text.
  ComPtr<IIviDriverSession> FindDriverSession(std::wstring_view name) const {
    const std::shared_ptr<const StoreElement> root = Root();
    const StoreElement* session = root->FindChild(L"DriverSession", name);
    if (!session) {
      const StoreElement* logical_name = root->FindChild(L"LogicalName", name);
      if (!logical_name) {
        throw StoreError(E_IVICONFIG_NOT_FOUND, L"No DriverSession or LogicalName named \"" + std::wstring(name) +
                                                    L"\" is in the configuration store.");
      }
      // A missing or empty Session attribute gives null and is reported as a missing value. A
      // Session that names no top-level DriverSession throws a bad-reference error inside
      // Referenced.
      session = StoreNode{root, logical_name}.Referenced(L"Session", L"DriverSession");
      if (!session) ThrowMissingValue(*logical_name, L"Session");
    }
    return NewStoreItem<IIviDriverSession>(StoreNode{root, session});
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const StoreElement> root_;
};

}  // namespace

ComPtr<IIviConfigStore> NewConfigStore() { return MakeStoreObject<CConfigStore, IIviConfigStore>(); }
