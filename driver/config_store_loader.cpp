// The driver's reading of the IVI Configuration Store during Initialize: the
// store, the driver session or the driver's software module, and what they
// hold (names, flags, DRIVERSETUP, initial settings, virtual and physical
// names). The store is created and loaded anew by every Initialize and
// released when the step ends.
#include <cstdint>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "driver/config_store_access.h"
#include "driver/driver.h"
#include "driver/name_text.h"
#include "platform/com_runtime.h"
#include "platform/error_info.h"

namespace {

using NameMap = std::unordered_map<std::wstring, std::wstring>;

constexpr std::wstring_view kInitialSettingsName = L"Configurable Initial Settings";
constexpr wchar_t kMissingModuleDetail[] = L"Software module could not be loaded from the IVI Configuration Store.";

// A store failure that the driver takes for an absent store or item leaves no
// error information behind, so that no later report quotes it.
void ForgetStoreError() { SetErrorInfo(0, nullptr); }

// The loaded store; null when none is installed or none loads.
ComPtr<IIviConfigStore> CreateConfigStore() {
  ComPtr<IUnknown> unknown;
  ComPtr<IIviConfigStore> store;
  HRESULT hr = CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_ALL, IidOf<IUnknown>(),
                                reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf()));
  if (SUCCEEDED(hr)) hr = OleRun(unknown.Get());
  if (SUCCEEDED(hr)) hr = unknown.As(&store);
  unknown.Reset();
  CBstr location;
  if (SUCCEEDED(hr) && store) hr = store->get_ProcessDefaultLocation(&location);
  if (SUCCEEDED(hr) && store && location.Length() == 0) hr = store->get_MasterLocation(&location);
  if (SUCCEEDED(hr) && store) hr = store->Deserialize(location.Get());
  if (FAILED(hr) || !store) {
    ForgetStoreError();
    return {};
  }
  return store;
}

// What a lookup finds, or null when any call of it fails.
template <class Lookup>
auto FindOrNull(Lookup lookup) -> decltype(lookup()) {
  try {
    return lookup();
  } catch (const ConfigServerFailure&) {
    ForgetStoreError();
    return {};
  }
}

// The driver session of that name, or the one a logical name of that name
// refers to.
ComPtr<IIviDriverSession> FindConfigStoreDriverSession(IIviConfigStore& store, std::wstring_view name) {
  return FindOrNull([&] {
    const CBstr text(name);
    ComPtr<IIviDriverSession> session;
    CheckStoreCall(store.GetDriverSession(text.Get(), session.ReleaseAndGetAddressOf()));
    return session;
  });
}

ComPtr<IIviSoftwareModule> FindConfigStoreSoftwareModule(IIviConfigStore& store, std::wstring_view name) {
  return FindOrNull([&] {
    return StoreItemNamed(ReadStoreObject(&store, &IIviConfigStore::get_SoftwareModules).Get(), name);
  });
}

// ---- Configurable initial settings. ----

void ReadString(IIviDataComponent& component, VARIANT* value) {
  const std::wstring text = ReadStoreText(QueryStoreInterface<IIviString>(&component).Get(), &IIviString::get_Value);
  value->bstrVal = SysAllocStringLen(text.data(), static_cast<ULONG>(text.size()));
  if (!value->bstrVal) throw std::bad_alloc();
  value->vt = VT_BSTR;
}

void ReadInteger(IIviDataComponent& component, VARIANT* value) {
  value->lVal = ReadStoreValue(QueryStoreInterface<IIviInteger>(&component).Get(), &IIviInteger::get_Value);
  value->vt = VT_I4;
}

void ReadReal(IIviDataComponent& component, VARIANT* value) {
  value->dblVal = ReadStoreValue(QueryStoreInterface<IIviReal>(&component).Get(), &IIviReal::get_Value);
  value->vt = VT_R8;
}

// Kept as a 16-bit integer, -1 or 0, which the typed lookups convert.
void ReadBoolean(IIviDataComponent& component, VARIANT* value) {
  const VARIANT_BOOL flag = ReadStoreValue(QueryStoreInterface<IIviBoolean>(&component).Get(), &IIviBoolean::get_Value);
  value->iVal = flag ? SHORT{-1} : SHORT{0};
  value->vt = VT_I2;
}

struct SettingType {
  std::wstring_view type;  // compared in any case
  void (*read)(IIviDataComponent& component, VARIANT* value);
};

// Structures, API references and unknown types are skipped.
constexpr SettingType kSettingTypes[] = {
    {L"String", ReadString},
    {L"Integer", ReadInteger},
    {L"Real", ReadReal},
    {L"Boolean", ReadBoolean},
};

void LoadSetting(IIviDataComponent& component, InitialSettingsMap* settings) {
  const std::wstring key = FoldCase(TrimWhiteSpace(ReadStoreText(&component, &IIviDataComponent::get_Name)));
  const std::wstring type = ReadStoreText(&component, &IIviDataComponent::get_Type);
  for (const SettingType& row : kSettingTypes) {
    if (!EqualsIgnoreCase(row.type, type)) continue;
    VARIANT value;
    VariantInit(&value);
    row.read(component, &value);
    // A later component of the same name replaces the value.
    VARIANT& slot = settings->try_emplace(key).first->second;
    VariantClear(&slot);
    slot = value;
  }
}

// The "Configurable Initial Settings" structure of a driver session or a
// software module. Nothing is loaded when it is missing, cannot be looked up
// or is not a structure.
template <class Owner>
void LoadConfigurableInitialSettings(Owner& owner, InitialSettingsMap* settings) {
  const ComPtr<IIviStructure> structure = FindOrNull([&] {
    const ComPtr<IIviDataComponent> component =
        StoreItemNamed(ReadStoreObject(&owner, &Owner::get_DataComponents).Get(), kInitialSettingsName);
    return QueryStoreInterface<IIviStructure>(component.Get());
  });
  if (!structure) return;
  ForEachStoreItem(ReadStoreObject(structure.Get(), &IIviStructure::get_DataComponents).Get(),
                   [&](IIviDataComponent* component) { LoadSetting(*component, settings); });
}

// ---- Virtual and physical names. ----

void MapBothWays(const std::wstring& virtual_name, const std::wstring& physical_name, NameMap* to_physical,
                 NameMap* to_virtual) {
  const std::wstring lower_virtual = FoldCase(virtual_name);
  const std::wstring lower_physical = FoldCase(physical_name);
  to_physical->insert_or_assign(lower_virtual, lower_physical);
  to_virtual->insert_or_assign(lower_physical, lower_virtual);
}

// A run of names that one virtual name gives: Name<v> -> MapTo<start + v - min>
// for v from min, count names, or Name -> MapTo itself for a name without
// ranges.
struct NameRun {
  std::wstring name, map_to;
  bool numbered = false;
  int64_t min = 0, count = 1, start = 0;
};

// The session's runs, counted before any name is made: more names together
// than the store may give one session fail, whatever store answers.
class CNameRuns {
 public:
  void Add(NameRun run) {
    if (run.count <= 0) return;
    total_ += run.count;
    if (total_ > kIviMaxSessionVirtualNames) throw ConfigServerFailure{E_IVICONFIG_INVALID_VALUE};
    runs_.push_back(std::move(run));
  }
  const std::vector<NameRun>& Runs() const { return runs_; }

 private:
  int64_t total_ = 0;
  std::vector<NameRun> runs_;
};

// The run of a range, Min to Max, both included; none when Max is below Min.
// Counted in 64 bits, and bounded like the store bounds a range.
NameRun RangeRun(IIviVirtualRange& range, const std::wstring& name, const std::wstring& map_to) {
  const int64_t min = ReadStoreValue(&range, &IIviVirtualRange::get_Min);
  const int64_t max = ReadStoreValue(&range, &IIviVirtualRange::get_Max);
  const int64_t start = ReadStoreValue(&range, &IIviVirtualRange::get_StartingPhysicalIndex);
  const int64_t count = max - min + 1;
  if (count > kIviMaxVirtualRangeNames || (count > 0 && start + count - 1 > std::numeric_limits<LONG>::max())) {
    throw ConfigServerFailure{E_IVICONFIG_INVALID_VALUE};
  }
  return {name, map_to, true, min, count, start};
}

CNameRuns ReadNameRuns(IIviDriverSession& session) {
  CNameRuns runs;
  ForEachStoreItem(ReadStoreObject(&session, &IIviDriverSession::get_VirtualNames).Get(), [&](IIviVirtualName* entry) {
    const std::wstring name = ReadStoreText(entry, &IIviVirtualName::get_Name);
    const std::wstring map_to = ReadStoreText(entry, &IIviVirtualName::get_MapTo);
    const ComPtr<IIviVirtualRangeCollection> ranges = ReadStoreObject(entry, &IIviVirtualName::get_VirtualRanges);
    if (ReadStoreValue(RequireStoreObject(ranges.Get()), &IIviVirtualRangeCollection::get_Count) == 0) {
      runs.Add({name, map_to});
      return;
    }
    ForEachStoreItem(ranges.Get(), [&](IIviVirtualRange* range) { runs.Add(RangeRun(*range, name, map_to)); });
  });
  return runs;
}

void MapRun(const NameRun& run, NameMap* to_physical, NameMap* to_virtual) {
  if (!run.numbered) return MapBothWays(run.name, run.map_to, to_physical, to_virtual);
  for (int64_t offset = 0; offset < run.count; ++offset) {
    MapBothWays(run.name + std::to_wstring(run.min + offset), run.map_to + std::to_wstring(run.start + offset),
                to_physical, to_virtual);
  }
}

void LoadVirtualNames(IIviDriverSession& session, NameMap* to_physical, NameMap* to_virtual) {
  to_physical->clear();
  to_virtual->clear();
  const CNameRuns runs = ReadNameRuns(session);
  for (const NameRun& run : runs.Runs()) MapRun(run, to_physical, to_virtual);
}

// Physical name -> repeated-capability name, in the case of the store, added
// to what the map holds.
void LoadNameMapFromConfigStore(IIviSoftwareModule& module, NameMap* physical_names) {
  ForEachStoreItem(ReadStoreObject(&module, &IIviSoftwareModule::get_PhysicalNames).Get(),
                   [&](IIviPhysicalName* entry) {
                     physical_names->insert_or_assign(ReadStoreText(entry, &IIviPhysicalName::get_Name),
                                                      ReadStoreText(entry, &IIviPhysicalName::get_RCName));
                   });
}

struct SessionFlag {
  HRESULT (IIviDriverSession::*getter)(VARIANT_BOOL*);
  bool CDriverOptions::*flag;
};

constexpr SessionFlag kSessionFlags[] = {
    {&IIviDriverSession::get_Cache, &CDriverOptions::Cache},
    {&IIviDriverSession::get_InterchangeCheck, &CDriverOptions::InterchangeCheck},
    {&IIviDriverSession::get_QueryInstrStatus, &CDriverOptions::QueryInstrumentStatus},
    {&IIviDriverSession::get_RangeCheck, &CDriverOptions::RangeCheck},
    {&IIviDriverSession::get_RecordCoercions, &CDriverOptions::RecordCoercions},
    {&IIviDriverSession::get_Simulate, &CDriverOptions::Simulate},
};

}  // namespace

CDriver::StoreStepResult CDriver::LoadConfigStoreAndOptions(std::wstring_view resource_name) {
  const ComPtr<IIviConfigStore> store = CreateConfigStore();
  if (!store) {
    resource_descriptor_ = resource_name;
    return {ApplyOptionString(), false};
  }
  try {
    return {LoadFromConfigStore(*store, resource_name), false};
  } catch (const ConfigServerFailure& failure) {
    return {failure.hr, true};
  }
}

HRESULT CDriver::LoadFromConfigStore(IIviConfigStore& store, std::wstring_view resource_name) {
  const ComPtr<IIviDriverSession> session = FindConfigStoreDriverSession(store, resource_name);
  ComPtr<IIviSoftwareModule> module;
  if (session) {
    logical_name_ = resource_name;
    RETURN_IF_FAILED(LoadDriverConfiguration(*session));
    LoadConfigurableInitialSettings(*session, &initial_settings_);
  } else {
    resource_descriptor_ = resource_name;
    module = FindConfigStoreSoftwareModule(store, identity_.DriverPrefix);
    if (!module) return GetErrorReporter()->ReportUnrecoverableFailure(kMissingModuleDetail);
    LoadConfigurableInitialSettings(*module, &initial_settings_);
  }
  ApplyModelSetting();
  RETURN_IF_FAILED(ApplyOptionString());
  if (session) module = ReadStoreObject(session.Get(), &IIviDriverSession::get_SoftwareModule);
  if (module) LoadNameMapFromConfigStore(*module, &physical_names_);
  return S_OK;
}

HRESULT CDriver::LoadDriverConfiguration(IIviDriverSession& session) {
  LoadVirtualNames(session, &virtual_to_physical_, &physical_to_virtual_);
  resource_descriptor_.clear();
  if (const ComPtr<IIviHardwareAsset> asset = ReadStoreObject(&session, &IIviDriverSession::get_HardwareAsset)) {
    resource_descriptor_ = ReadStoreText(asset.Get(), &IIviHardwareAsset::get_IOResourceDescriptor);
  }
  for (const SessionFlag& row : kSessionFlags) settings_.options.*row.flag = ReadStoreValue(&session, row.getter) != 0;
  return ApplyDriverSetup(ReadStoreText(&session, &IIviDriverSession::get_DriverSetup));
}
