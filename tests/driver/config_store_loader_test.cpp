// Initialize over real store files: the store component registered in a
// private registry, the file named by a temporary VQ_IVI_CONFIG_STORE.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

#include "config_store_support.h"
#include "driver/config_store_access.h"
#include "platform/com_object.h"
#include "platform/error_info.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "quobel_test_support.h"

namespace {

constexpr HRESULT kUnrecoverableFailure = MakeHResult(0x80047000);
constexpr HRESULT kUnknownOptionValue = MakeHResult(0x8004704C);
constexpr HRESULT kIoError = MakeHResult(0x80044214);
// A full socket descriptor, used where the name should be taken as it stands rather than looked up
// as a session.
constexpr wchar_t kSocket[] = L"TCPIP0::127.0.0.1::5025::SOCKET";
// Port 1 on loopback: nothing listens there, so the connection is refused.
constexpr wchar_t kRefusedSocket[] = L"TCPIP0::127.0.0.1::1::SOCKET";

// The driver with the maps and names the store fills in view.
class StoreQuobel : public Quobel {
 public:
  using CDriver::initial_settings_;
  using CDriver::instrument_model_;
  using CDriver::LoadDriverConfiguration;
  using CDriver::logical_name_;
  using CDriver::physical_names_;
  using CDriver::physical_to_virtual_;
  using CDriver::virtual_to_physical_;
};

using NameMap = std::unordered_map<std::wstring, std::wstring>;

// Wraps the body in the IviConfigStore root; a file with any other root counts as no store at all.
std::string Store(const std::string& body) { return "<IviConfigStore>\n" + body + "\n</IviConfigStore>\n"; }

// The driver's own software module; a descriptor that names no session is accepted only when this
// module is present.
const std::string kModule = R"(<SoftwareModule Name="vqQuobel"/>)";

// A simulated session with the given attributes and content.
std::string Session(const std::string& attributes, const std::string& content = "") {
  // Every session is named LoadSession and simulated, so tests can initialise it by that name
  // without an instrument.
  return R"(<DriverSession Name="LoadSession" Simulate="true" )" + attributes + ">" + content + "</DriverSession>";
}

std::string InitialSettings(const std::string& members) {
  // The structure component that initial settings are read from; its members are DataComponents.
  return R"(<DataComponent Name="Configurable Initial Settings" Type="Structure">)" + members + "</DataComponent>";
}

// "name=type:value" for each setting, by name.
std::map<std::wstring, std::wstring> Describe(const InitialSettingsMap& settings) {
  // An ordered map gives a stable comparison and failure output that is easy to read.
  std::map<std::wstring, std::wstring> described;
  for (const auto& [name, value] : settings) {
    switch (value.vt) {
      case VT_BSTR: described[name] = L"text:" + std::wstring(BstrView(value.bstrVal)); break;
      case VT_I4: described[name] = L"i4:" + std::to_wstring(value.lVal); break;
      case VT_I2: described[name] = L"i2:" + std::to_wstring(value.iVal); break;
      // %g prints 2.5 as r8:2.5; any other VARIANT type shows up as its numeric vt.
      case VT_R8: {
        wchar_t text[32];
        std::swprintf(text, 32, L"r8:%g", value.dblVal);
        described[name] = text;
        break;
      }
      default: described[name] = L"vt:" + std::to_wstring(value.vt);
    }
  }
  return described;
}

class ConfigStoreInitializeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a multithreaded COM apartment, a registered store server and a ProgID for the
    // driver's class, all under the private registry root that registry_ set up before SetUp ran.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(ConfigServer().register_server(), S_OK);
    ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine,
                                L"SOFTWARE\\Classes\\CLSID\\" + FormatGuid(CLSID_Quobel) + L"\\ProgID", L"",
                                L"Quobel.Quobel.1"),
              S_OK);
    q_ = NewQuobel<StoreQuobel>();
  }
  void TearDown() override {
    // The driver is released before COM is uninitialised, and leftover error information is
    // dropped so it cannot spill into the next test.
    q_.Reset();
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }

  // Writes the store file and initialises with the resource and options.
  HRESULT Init(const std::string& store, const wchar_t* resource, const wchar_t* options = L"") {
    // Each call rewrites the store file, so each row's store replaces the one before it.
    files_.Write(store);
    return Initialize(resource, options);
  }
  HRESULT Initialize(const wchar_t* resource, const wchar_t* options) {
    const CBstr r(resource), o(options);
    // Initialize is reached through IQuobel and then IIviDriver, with both the ID query and reset
    // flags false.
    return static_cast<IIviDriver*>(static_cast<IQuobel*>(q_.Get()))
        ->Initialize(r.Get(), VARIANT_FALSE, VARIANT_FALSE, o.Get());
  }

  // Members are destroyed in reverse order, so the store folder and the registry root outlive the
  // driver.
  ScopedRegistryRoot registry_;
  ScopedStoreFolder files_;
  ComPtr<StoreQuobel> q_;
};

// ---- No store. ----

TEST_F(ConfigStoreInitializeTest, AStoreThatDoesNotLoadIsNoStore) {
  // Each row is a file the store cannot load: no file at all, malformed XML, a wrong root, or a
  // document with a DTD.
  const struct {
    int line;
    const char* file;  // null: no file at all
  } rows[] = {
      {__LINE__, nullptr},
      {__LINE__, "<IviConfigStore><SoftwareModule Name=\"vqQuobel\">"},  // not well-formed
      {__LINE__, "<OtherRoot/>"},
      {__LINE__, "<!DOCTYPE IviConfigStore [<!ENTITY x \"y\">]><IviConfigStore/>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "line " << row.line);
    // A new driver for every row, and the old file is removed first, so no row sees another row's
    // store.
    q_ = NewQuobel<StoreQuobel>();
    std::remove(files_.StorePath().c_str());
    if (row.file) files_.Write(row.file);
    // Without a store the name is the descriptor and only the option string applies.
    ASSERT_EQ(Initialize(L"LoadSession", L"Simulate=true, Cache=false"), S_OK);
    EXPECT_EQ(q_->GetResourceDescriptor(), L"LoadSession");
    EXPECT_EQ(q_->logical_name_, L"");
    EXPECT_FALSE(q_->Options().Cache);
    EXPECT_EQ(q_->instrument_model_, L"QuobelP");
    EXPECT_FALSE(TakeThreadError().present);
  }
}

TEST_F(ConfigStoreInitializeTest, AMissingStoreLeavesNothingForALaterReportToQuote) {
  // The VISA-COM component is registered beside the store, and the socket
  // refuses the connection: the session's I/O error quotes the thread's error
  // information, which must be the component's description, never the store's.
  void* component = dlopen(VQ_VISACOM_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(component, nullptr) << dlerror();
  void* entry = dlsym(component, "DllRegisterServer");
  ASSERT_NE(entry, nullptr);
  // Calling the component's own DllRegisterServer registers it in the private registry, beside the
  // store server.
  ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(entry)(), S_OK);

  EXPECT_EQ(Initialize(kRefusedSocket, L""), kIoError);
  const std::wstring description = TakeThreadError().description;
  EXPECT_EQ(description.rfind(L"Quobel: I/O error: ", 0), 0u) << description;
  EXPECT_NE(description.find(L"Failed to open VISA resource."), std::wstring::npos) << description;
  // Any mention of the store here would mean the failed store lookup had left its error
  // information on the thread.
  EXPECT_EQ(description.find(L"store"), std::wstring::npos) << description;
}

TEST_F(ConfigStoreInitializeTest, AnUnregisteredStoreIsNoStore) {
  // With its server unregistered the store cannot be created, and Initialize treats that exactly
  // like having no store.
  ASSERT_EQ(ConfigServer().unregister_server(), S_OK);
  ASSERT_EQ(Init(Store(Session("")), L"LoadSession", L"Simulate=true"), S_OK);
  EXPECT_EQ(q_->GetResourceDescriptor(), L"LoadSession");
  EXPECT_EQ(q_->logical_name_, L"");
}

// ---- A store without the session or the driver's module. ----

TEST_F(ConfigStoreInitializeTest, WithoutSessionOrModuleEvenADescriptorFailsWithMessage2) {
  const std::string store = Store(R"(<HardwareAsset Name="Load1" IOResourceDescriptor="ASRL1::INSTR"/>)");
  // The store loads but holds neither LoadSession nor the driver's module, so even a full resource
  // descriptor is refused.
  EXPECT_EQ(Init(store, kSocket, L"Simulate=true"), kUnrecoverableFailure);
  const ThreadError e = TakeThreadError();
  EXPECT_NE(e.description.find(L"Quobel: Unrecoverable failure."), std::wstring::npos) << WideToNarrow(e.description);
  EXPECT_NE(e.description.find(L"Software module could not be loaded from the IVI Configuration Store."),
            std::wstring::npos);
  // The descriptor is recorded before the failure and is kept afterwards.
  EXPECT_EQ(q_->GetResourceDescriptor(), kSocket);
  EXPECT_EQ(q_->logical_name_, L"");
  EXPECT_FALSE(q_->Options().Simulate);  // the option string is not reached
}

TEST_F(ConfigStoreInitializeTest, WithTheModuleADescriptorIsUsedAsItStands) {
  // Once the module is present, a name that is neither a session nor a logical name is kept as the
  // descriptor, and no logical name is set.
  ASSERT_EQ(Init(Store(kModule), kSocket, L"Simulate=true"), S_OK);
  EXPECT_EQ(q_->GetResourceDescriptor(), kSocket);
  EXPECT_EQ(q_->logical_name_, L"");
}

// ---- Driver sessions. ----

TEST_F(ConfigStoreInitializeTest, ASessionIsFoundByNameAndByLogicalName) {
  const std::string store = Store(kModule + R"(
    <HardwareAsset Name="Load1" IOResourceDescriptor="TCPIP0::10.0.0.9::5025::SOCKET"/>)" +
                                  Session(R"(HardwareAsset="Load1" SoftwareModule="vqQuobel" Cache="false"
                                             QueryInstrStatus="1" RangeCheck="FALSE" RecordCoercions="true"
                                             DriverSetup="TraceName=x, Unknown=7")") +
                                  R"(<LogicalName Name="MyLoad" Session="LoadSession"/>)");
  // The session itself and a logical name pointing at it load the same configuration;
  // logical_name_ records whichever name was passed in.
  for (const wchar_t* name : {L"LoadSession", L"MyLoad"}) {
    SCOPED_TRACE(WideToNarrow(name));
    q_ = NewQuobel<StoreQuobel>();
    ASSERT_EQ(Init(store, name), S_OK) << WideToNarrow(TakeThreadError().description);
    EXPECT_EQ(q_->logical_name_, name);
    EXPECT_EQ(q_->GetResourceDescriptor(), L"TCPIP0::10.0.0.9::5025::SOCKET");
    // QueryInstrStatus="1" and RangeCheck="FALSE" show that the store's flags accept digits and
    // any case. Simulate comes from the session because no option string is given.
    EXPECT_EQ(q_->Options(), (CDriverOptions{.Cache = false,
                                             .InterchangeCheck = false,
                                             .QueryInstrumentStatus = true,
                                             .RangeCheck = false,
                                             .RecordCoercions = true,
                                             .Simulate = true}));
    EXPECT_EQ(q_->Settings().driver_setup, L"TraceName=x, Unknown=7");
    // DriverSetup keys are lower-cased and values kept as written; the unknown key is stored, not
    // refused.
    EXPECT_EQ(q_->Settings().driver_setup_map, (OptionMap{{L"tracename", L"x"}, {L"unknown", L"7"}}));
  }
}

// A reference the store lacks: a logical name whose session is missing names
// no session, so the name is the resource descriptor (and the driver's module
// must be there); a session's missing asset or module ends Initialize.
TEST_F(ConfigStoreInitializeTest, OnlyALogicalNameFallsBackWhenWhatItNamesIsMissing) {
  const struct {
    int line;
    std::string store;
    const wchar_t* resource;
    HRESULT hr;
  } rows[] = {
      {__LINE__, Store(kModule + R"(<LogicalName Name="MyLoad" Session="Gone"/>)"), L"MyLoad", S_OK},
      {__LINE__, Store(kModule + R"(<LogicalName Name="MyLoad"/>)"), L"MyLoad", S_OK},
      {__LINE__, Store(R"(<LogicalName Name="MyLoad" Session="Gone"/>)"), L"MyLoad", kUnrecoverableFailure},
      {__LINE__, Store(kModule + Session(R"(HardwareAsset="Nowhere")")), L"LoadSession", E_IVICONFIG_BAD_REFERENCE},
      {__LINE__, Store(kModule + Session(R"(SoftwareModule="Nothing")")), L"LoadSession", E_IVICONFIG_BAD_REFERENCE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "line " << row.line);
    q_ = NewQuobel<StoreQuobel>();
    EXPECT_EQ(Init(row.store, row.resource, L"Simulate=true"), row.hr);
    EXPECT_EQ(q_->IsInitialized(), SUCCEEDED(row.hr));
    if (SUCCEEDED(row.hr)) {
      EXPECT_EQ(q_->GetResourceDescriptor(), row.resource);
      // A fallback never sets a logical name, even when the resource looked like one.
      EXPECT_EQ(q_->logical_name_, L"");
    }
    // Failing rows leave error information behind; taking it keeps each row's checks separate.
    TakeThreadError();
  }
}

TEST_F(ConfigStoreInitializeTest, TheOptionStringAppliesOverTheSession) {
  const std::string store = Store(kModule + Session(R"(Cache="false" RangeCheck="false" DriverSetup="TraceName=x")"));
  // Only the options named in the string override the session: Cache comes from the string and
  // RangeCheck from the session. A DriverSetup in the string replaces the session's whole
  // DriverSetup rather than merging with it.
  ASSERT_EQ(Init(store, L"LoadSession", L"Cache=true, DriverSetup=Unknown=1"), S_OK);
  EXPECT_TRUE(q_->Options().Cache);
  EXPECT_FALSE(q_->Options().RangeCheck);
  EXPECT_TRUE(q_->Options().Simulate);
  // option_map holds only the plain options; DriverSetup is kept in its own fields.
  EXPECT_EQ(q_->Settings().option_map, (OptionMap{{L"cache", L"true"}}));
  EXPECT_EQ(q_->Settings().driver_setup, L"Unknown=1");
  EXPECT_EQ(q_->Settings().driver_setup_map, (OptionMap{{L"unknown", L"1"}}));
}

TEST_F(ConfigStoreInitializeTest, OmittedFlagsAndAssetTakeTheDefaults) {
  const std::string store = Store(R"(<DriverSession Name="Bare"/>)");
  ASSERT_EQ(Init(store, L"Bare", L"Simulate=true"), S_OK);
  // A session with no attributes leaves every flag at its default and names no hardware asset, so
  // the descriptor is empty. No module is needed here.
  EXPECT_EQ(q_->Options(), (CDriverOptions{.Simulate = true}));
  EXPECT_EQ(q_->GetResourceDescriptor(), L"");
  EXPECT_EQ(q_->logical_name_, L"Bare");
}

TEST_F(ConfigStoreInitializeTest, TheSessionsDriverSetupIsCheckedLikeAnyOther) {
  const std::string store = Store(Session(R"(DriverSetup="Trace=maybe")"));
  // A store DriverSetup is parsed and checked like one from the option string, so an unknown Trace
  // value fails and Initialize does not complete.
  EXPECT_EQ(Init(store, L"LoadSession"), kUnknownOptionValue);
  EXPECT_NE(TakeThreadError().description.find(L"maybe"), std::wstring::npos);
  // The parsed map is kept even though the value was refused.
  EXPECT_EQ(q_->Settings().driver_setup_map, (OptionMap{{L"trace", L"maybe"}}));
  EXPECT_FALSE(q_->IsInitialized());
}

// ---- Initial settings and the model. ----

TEST_F(ConfigStoreInitializeTest, InitialSettingsKeepTrimmedLowerCaseNamesAndTheirTypes) {
  const std::string members = R"(
    <DataComponent Name=" Model " Type="String" Value="QuobelP"/>
    <DataComponent Name="Count" Type="INTEGER" Value="-42"/>
    <DataComponent Name="Ratio" Type="Real" Value="2.5"/>
    <DataComponent Name="On" Type="boolean" Value="true"/>
    <DataComponent Name="Off" Type="Boolean" Value="0"/>
    <DataComponent Name="count" Type="Integer" Value="7"/>
    <DataComponent Name="Nested" Type="Structure">
      <DataComponent Name="Inner" Type="String" Value="deep"/>
    </DataComponent>
    <DataComponent Name="Api" Type="APIReference" Value="x"/>
    <DataComponent Name="Odd" Type="Weird" Value="x"/>)";
  // Names are trimmed and lower-cased, and the later count=7 replaces -42. Structure, APIReference
  // and unknown types are dropped. Booleans become VT_I2: true gives -1 and "0" gives 0.
  const std::map<std::wstring, std::wstring> expected = {
      {L"model", L"text:QuobelP"}, {L"count", L"i4:7"}, {L"ratio", L"r8:2.5"}, {L"on", L"i2:-1"}, {L"off", L"i2:0"},
  };
  // From a driver session, and from the driver's module when the name is no session.
  const struct {
    int line;
    std::string store;
    const wchar_t* resource;
  } rows[] = {
      {__LINE__, Store(Session("", InitialSettings(members))), L"LoadSession"},
      {__LINE__, Store(R"(<SoftwareModule Name="vqQuobel">)" + InitialSettings(members) + "</SoftwareModule>"),
       kSocket},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "line " << row.line);
    q_ = NewQuobel<StoreQuobel>();
    ASSERT_EQ(Init(row.store, row.resource, L"Simulate=true"), S_OK) << WideToNarrow(TakeThreadError().description);
    EXPECT_EQ(Describe(q_->initial_settings_), expected);
    bool on = false;
    // The lookup ignores case, so ON finds the setting stored as on.
    EXPECT_TRUE(GetInitialSetting(q_->initial_settings_, L"ON", &on));
    EXPECT_TRUE(on);
  }
}

TEST_F(ConfigStoreInitializeTest, InitialSettingsThatAreMissingOrNoStructureAreIgnored) {
  // Neither a missing settings component nor one that is not a Structure counts as an error; both
  // leave the settings empty.
  for (const std::string& content :
       {std::string(), std::string(R"(<DataComponent Name="Configurable Initial Settings" Type="String" Value="x"/>)")}) {
    q_ = NewQuobel<StoreQuobel>();
    ASSERT_EQ(Init(Store(Session("", content)), L"LoadSession"), S_OK);
    EXPECT_TRUE(q_->initial_settings_.empty());
    EXPECT_FALSE(TakeThreadError().present);
  }
}

TEST_F(ConfigStoreInitializeTest, TheModelComesFromOptionStringSettingSessionOrDefault) {
  const std::string setting = InitialSettings(R"(<DataComponent Name="Model" Type="String" Value="FromSetting"/>)");
  // The model's precedence, highest first: Model in the option string's DriverSetup, then the
  // Model initial setting, then Model in the session's DriverSetup, then the default QuobelP. Each
  // row removes one source to expose the next.
  const struct {
    int line;
    const char* session_setup;
    bool with_setting;
    const wchar_t* options;
    const wchar_t* model;
  } rows[] = {
      {__LINE__, "Model=FromSession", true, L"DriverSetup=Model=FromOption", L"FromOption"},
      {__LINE__, "Model=FromSession", true, L"", L"FromSetting"},
      {__LINE__, "Model=FromSession", false, L"DriverSetup=TraceName=t", L"FromSession"},
      {__LINE__, "", true, L"", L"FromSetting"},
      {__LINE__, "", false, L"DriverSetup=Model=FromOption", L"FromOption"},
      {__LINE__, "", false, L"", L"QuobelP"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "line " << row.line);
    q_ = NewQuobel<StoreQuobel>();
    // An empty session_setup still writes DriverSetup="" on the session.
    const std::string session =
        Session(std::string("DriverSetup=\"") + row.session_setup + "\"", row.with_setting ? setting : "");
    ASSERT_EQ(Init(Store(session), L"LoadSession", row.options), S_OK);
    EXPECT_EQ(q_->instrument_model_, row.model);
  }
}

// ---- Virtual and physical names. ----

TEST_F(ConfigStoreInitializeTest, VirtualNamesAndRangesMapBothWaysInLowerCase) {
  const std::string names = R"(
    <VirtualName Name="CH" MapTo="OUT"><VirtualRange Min="1" Max="3" StartingPhysicalIndex="5"/></VirtualName>
    <VirtualName Name="Main" MapTo="Input"/>
    <VirtualName Name="Empty" MapTo="None"><VirtualRange Min="4" Max="3" StartingPhysicalIndex="0"/></VirtualName>
    <VirtualName Name="T" MapTo="P">
      <VirtualRange Min="-1" Max="0" StartingPhysicalIndex="10"/>
      <VirtualRange Min="2147483647" Max="2147483647" StartingPhysicalIndex="2147483647"/>
    </VirtualName>)";
  ASSERT_EQ(Init(Store(Session("", names)), L"LoadSession"), S_OK) << WideToNarrow(TakeThreadError().description);
  // CH1 to CH3 start at OUT5, so ch2 maps to out6. Empty's Min is above its Max, so it gives no
  // names. Main has no range and maps by name alone. T's range -1 to 0 gives t-1 and t0 from p10,
  // and a range at INT32_MAX still fits. Every name is lower-cased in both directions.
  const NameMap to_physical = {{L"ch1", L"out5"}, {L"ch2", L"out6"},  {L"ch3", L"out7"},
                               {L"main", L"input"}, {L"t-1", L"p10"}, {L"t0", L"p11"},
                               {L"t2147483647", L"p2147483647"}};
  NameMap to_virtual;
  for (const auto& [virtual_name, physical_name] : to_physical) to_virtual[physical_name] = virtual_name;
  EXPECT_EQ(q_->virtual_to_physical_, to_physical);
  EXPECT_EQ(q_->physical_to_virtual_, to_virtual);
  // The lookup works on lower-cased names, so CH2 finds ch2.
  EXPECT_EQ(q_->GetPhysicalName(L"CH2"), L"out6");
}

TEST_F(ConfigStoreInitializeTest, ASessionMayGiveTenThousandVirtualNames) {
  // Two ranges of 5000 each reach exactly 10000 names, which the loader accepts.
  const std::string names = R"(<VirtualName Name="CH" MapTo="OUT">
      <VirtualRange Min="1" Max="5000" StartingPhysicalIndex="1"/>
      <VirtualRange Min="5001" Max="10000" StartingPhysicalIndex="5001"/></VirtualName>)";
  ASSERT_EQ(Init(Store(Session("", names)), L"LoadSession"), S_OK) << WideToNarrow(TakeThreadError().description);
  EXPECT_EQ(q_->virtual_to_physical_.size(), 10000u);
  EXPECT_EQ(q_->GetPhysicalName(L"ch10000"), L"out10000");
}

// ---- A store component that does not bound a session's names. ----

// Virtual names that each give the names CH1 to CH<per_range> from each of
// their ranges: every range stays under its own bound, so only a count of
// the session's names together can refuse them.
struct UnboundedNames {
  // names is the number of virtual names in the session, ranges the ranges per name, and per_range
  // the Max of each range, which starts at 1. The session's total is their product.
  LONG names, ranges, per_range;
};

// A range from 1 to max_ whose physical indices also start at 1.
class UnboundedRange final : public CStaticObject<IIviVirtualRange> {
 public:
  explicit UnboundedRange(LONG max) : max_(max) {}
  HRESULT get_Min(LONG* min) override { return Give(1, min); }
  HRESULT get_Max(LONG* max) override { return Give(max_, max); }
  HRESULT get_StartingPhysicalIndex(LONG* index) override { return Give(1, index); }

 private:
  static HRESULT Give(LONG value, LONG* out) {
    *out = value;
    return S_OK;
  }
  LONG max_;
};

// A collection of count times the same item.
template <class Item>
class RepeatedItems final : public CStaticObject<IIviCollection<Item>> {
 public:
  // Every index returns the same item pointer, so a huge count costs no memory; only reading it
  // costs time.
  RepeatedItems(LONG count, Item* item) : count_(count), item_(item) {}
  HRESULT get_Count(LONG* count) override {
    *count = count_;
    return S_OK;
  }
  // The index VARIANT is ignored.
  HRESULT get_Item(VARIANT, Item** item) override {
    *item = item_;
    return S_OK;
  }

 private:
  LONG count_;
  Item* item_;
};

class UnboundedName final : public CStaticObject<IIviVirtualName> {
 public:
  // Every name is CH mapped to OUT, with shape.ranges copies of one range.
  explicit UnboundedName(const UnboundedNames& shape) : range_(shape.per_range), ranges_(shape.ranges, &range_) {}
  HRESULT get_Name(BSTR* name) override { return Text(L"CH", name); }
  HRESULT get_MapTo(BSTR* map_to) override { return Text(L"OUT", map_to); }
  HRESULT get_VirtualRanges(IIviVirtualRangeCollection** ranges) override {
    *ranges = &ranges_;
    return S_OK;
  }

 private:
  // Gives E_OUTOFMEMORY when SysAllocString returns null.
  static HRESULT Text(const wchar_t* text, BSTR* out) {
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  UnboundedRange range_;
  RepeatedItems<IIviVirtualRange> ranges_;
};

// A session with those virtual names and nothing else: no asset, no
// module, every flag false, no DriverSetup.
class UnboundedSession final : public CStaticObject<IIviDriverSession> {
 public:
  explicit UnboundedSession(const UnboundedNames& shape) : name_(shape), names_(shape.names, &name_) {}
  // Every other property answers S_OK with a value-initialised result: null strings and
  // interfaces, and 0 for the VARIANT_BOOL flags.
  HRESULT get_Name(BSTR* name) override { return Empty(name); }
  HRESULT get_SoftwareModule(IIviSoftwareModule** module) override { return Empty(module); }
  HRESULT get_HardwareAsset(IIviHardwareAsset** asset) override { return Empty(asset); }
  HRESULT get_Cache(VARIANT_BOOL* value) override { return Empty(value); }
  HRESULT get_InterchangeCheck(VARIANT_BOOL* value) override { return Empty(value); }
  HRESULT get_QueryInstrStatus(VARIANT_BOOL* value) override { return Empty(value); }
  HRESULT get_RangeCheck(VARIANT_BOOL* value) override { return Empty(value); }
  HRESULT get_RecordCoercions(VARIANT_BOOL* value) override { return Empty(value); }
  HRESULT get_Simulate(VARIANT_BOOL* value) override { return Empty(value); }
  HRESULT get_DriverSetup(BSTR* driver_setup) override { return Empty(driver_setup); }
  HRESULT get_DataComponents(IIviDataComponentCollection** components) override { return Empty(components); }
  HRESULT get_VirtualNames(IIviVirtualNameCollection** names) override {
    *names = &names_;
    return S_OK;
  }

 private:
  template <class T>
  static HRESULT Empty(T* out) {
    *out = T{};
    return S_OK;
  }
  UnboundedName name_;
  RepeatedItems<IIviVirtualName> names_;
};

TEST_F(ConfigStoreInitializeTest, TheDriverCountsASessionsVirtualNamesBeforeMakingAny) {
  // Totals are names × ranges × per_range: {1,2,5000} and {2,1,5000} give exactly 10000 and pass,
  // while one name more anywhere fails. The INT32_MAX rows would mean billions of reads if the
  // names were made one by one.
  const struct {
    int line;
    UnboundedNames shape;
    HRESULT hr;
  } rows[] = {
      {__LINE__, {1, 2, 5000}, S_OK},
      {__LINE__, {10000, 0, 0}, S_OK},
      {__LINE__, {2, 1, 5000}, S_OK},
      {__LINE__, {1, 2, 5001}, E_IVICONFIG_INVALID_VALUE},
      {__LINE__, {2, 1, 5001}, E_IVICONFIG_INVALID_VALUE},
      {__LINE__, {10001, 0, 0}, E_IVICONFIG_INVALID_VALUE},
      // Read no further than the bound: the rest would be billions of names.
      {__LINE__, {1, INT32_MAX, 10000}, E_IVICONFIG_INVALID_VALUE},
      {__LINE__, {INT32_MAX, 1, 10000}, E_IVICONFIG_INVALID_VALUE},
      {__LINE__, {INT32_MAX, 0, 0}, E_IVICONFIG_INVALID_VALUE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "line " << row.line);
    q_ = NewQuobel<StoreQuobel>();
    UnboundedSession session(row.shape);
    HRESULT hr = S_OK;
    try {
      // LoadDriverConfiguration is called directly on the hand-built session. A store failure
      // arrives as ConfigServerFailure, and its hr is the value compared.
      hr = q_->LoadDriverConfiguration(session);
    } catch (const ConfigServerFailure& failure) {
      hr = failure.hr;
    }
    EXPECT_EQ(hr, row.hr);
    // A refused session leaves no name made.
    EXPECT_EQ(q_->virtual_to_physical_.empty(), FAILED(row.hr));
  }
}

TEST_F(ConfigStoreInitializeTest, PhysicalNamesKeepTheirCaseAndAddToEarlierOnes) {
  const std::string module = R"(<SoftwareModule Name="vqQuobel">
      <PhysicalName Name="Out1" RCName="Outputs"/><PhysicalName Name="In1" RCName="Inputs"/></SoftwareModule>)";
  // The session names the module, so the module's physical names load with their case kept, as the
  // keys Out1 and In1.
  ASSERT_EQ(Init(Store(module + Session(R"(SoftwareModule="vqQuobel")")), L"LoadSession"), S_OK);
  EXPECT_EQ(q_->physical_names_, (NameMap{{L"Out1", L"Outputs"}, {L"In1", L"Inputs"}}));
  // Closing through CDriver lets the same object initialise again with another store.
  ASSERT_EQ(q_->CDriver::Close(), S_OK);

  // The driver's module, found for a name that is no session, adds to the map.
  const std::string other = R"(<SoftwareModule Name="vqQuobel"><PhysicalName Name="Out1" RCName="Moved"/>
      <PhysicalName Name="Out2" RCName="Outputs"/></SoftwareModule>)";
  ASSERT_EQ(Init(Store(other), kSocket, L"Simulate=true"), S_OK);
  // Out1 is overwritten with Moved, Out2 is added, and In1 remains from the first load.
  EXPECT_EQ(q_->physical_names_, (NameMap{{L"Out1", L"Moved"}, {L"Out2", L"Outputs"}, {L"In1", L"Inputs"}}));
}

// ---- Store failures. ----

TEST_F(ConfigStoreInitializeTest, StoreFailuresEndInitializeWithTheStoresResultUnreported) {
  const std::string ok_module = kModule;
  // Each row breaks the store in one way: a dangling reference, or a flag or setting value that
  // does not parse, or a setting without a Value. Others give a range over 10000 names, or indices
  // that overflow LONG, or two ranges over the bound together. The last pair are a rangeless
  // second name that makes 10001 names and a Max that is not a number.
  const struct {
    int line;
    std::string store;
    const wchar_t* resource;
    HRESULT hr;
  } rows[] = {
      {__LINE__, Store(Session(R"(HardwareAsset="Nowhere")")), L"LoadSession", E_IVICONFIG_BAD_REFERENCE},
      {__LINE__, Store(Session(R"(SoftwareModule="Nothing")")), L"LoadSession", E_IVICONFIG_BAD_REFERENCE},
      {__LINE__, Store(Session(R"(Cache="maybe")")), L"LoadSession", E_IVICONFIG_INVALID_VALUE},
      {__LINE__, Store(Session("", InitialSettings(R"(<DataComponent Name="N" Type="Integer" Value="4x"/>)"))),
       L"LoadSession", E_IVICONFIG_INVALID_VALUE},
      {__LINE__, Store(Session("", InitialSettings(R"(<DataComponent Name="N" Type="Real" Value="many"/>)"))),
       L"LoadSession", E_IVICONFIG_INVALID_VALUE},
      {__LINE__, Store(Session("", InitialSettings(R"(<DataComponent Name="N" Type="String"/>)"))), L"LoadSession",
       E_IVICONFIG_MISSING_VALUE},
      {__LINE__,
       Store(R"(<SoftwareModule Name="vqQuobel">)" +
             InitialSettings(R"(<DataComponent Name="N" Type="Boolean" Value="yes"/>)") + "</SoftwareModule>"),
       kSocket, E_IVICONFIG_INVALID_VALUE},
      {__LINE__,
       Store(Session("", R"(<VirtualName Name="C" MapTo="P"><VirtualRange Min="1" Max="10001"
                                StartingPhysicalIndex="1"/></VirtualName>)")),
       L"LoadSession", E_IVICONFIG_INVALID_VALUE},
      {__LINE__,
       Store(Session("", R"(<VirtualName Name="C" MapTo="P"><VirtualRange Min="-2147483648" Max="2147483647"
                                StartingPhysicalIndex="1"/></VirtualName>)")),
       L"LoadSession", E_IVICONFIG_INVALID_VALUE},
      {__LINE__,
       Store(Session("", R"(<VirtualName Name="C" MapTo="P"><VirtualRange Min="1" Max="2"
                                StartingPhysicalIndex="2147483647"/></VirtualName>)")),
       L"LoadSession", E_IVICONFIG_INVALID_VALUE},
      {__LINE__,
       Store(Session("", R"(<VirtualName Name="C" MapTo="P"><VirtualRange Min="1" Max="5000"
                                StartingPhysicalIndex="1"/><VirtualRange Min="1" Max="5001"
                                StartingPhysicalIndex="1"/></VirtualName>)")),
       L"LoadSession", E_IVICONFIG_INVALID_VALUE},
      {__LINE__,
       Store(Session("", R"(<VirtualName Name="C" MapTo="P"><VirtualRange Min="1" Max="10000"
                                StartingPhysicalIndex="1"/></VirtualName><VirtualName Name="D" MapTo="Q"/>)")),
       L"LoadSession", E_IVICONFIG_INVALID_VALUE},
      {__LINE__,
       Store(Session("", R"(<VirtualName Name="C" MapTo="P"><VirtualRange Min="1" Max="x"
                                StartingPhysicalIndex="1"/></VirtualName>)")),
       L"LoadSession", E_IVICONFIG_INVALID_VALUE},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "line " << row.line);
    q_ = NewQuobel<StoreQuobel>();
    // Initialize returns the store's own result, not a driver error of its own.
    EXPECT_EQ(Init(row.store, row.resource, L"Simulate=true"), row.hr);
    EXPECT_FALSE(q_->IsInitialized());
    // Whatever the store left, the driver reported nothing of its own.
    const ThreadError e = TakeThreadError();
    EXPECT_NE(e.source, L"Quobel.Quobel.1");
    EXPECT_NE(e.description.rfind(L"Quobel:", 0), 0u) << WideToNarrow(e.description);
  }
}

}  // namespace
