// The items of a loaded store: driver sessions, hardware assets, software
// modules, physical names and virtual names, and their collections.
#include <string>

#include "config_store_support.h"
#include "platform/text_encoding.h"

namespace {

using FlagGetter = HRESULT (IIviDriverSession::*)(VARIANT_BOOL*);

// Pairs a session flag's attribute name with its getter and with the value expected when the
// attribute is omitted. The tests below call each getter through the member pointer.
struct Flag {
  const char* attribute;
  FlagGetter getter;
  // Cache and RangeCheck fall back to VARIANT_TRUE, the other four to VARIANT_FALSE.
  VARIANT_BOOL fallback;
};

const Flag kFlags[] = {
    {"Cache", &IIviDriverSession::get_Cache, VARIANT_TRUE},
    {"InterchangeCheck", &IIviDriverSession::get_InterchangeCheck, VARIANT_FALSE},
    {"QueryInstrStatus", &IIviDriverSession::get_QueryInstrStatus, VARIANT_FALSE},
    {"RangeCheck", &IIviDriverSession::get_RangeCheck, VARIANT_TRUE},
    {"RecordCoercions", &IIviDriverSession::get_RecordCoercions, VARIANT_FALSE},
    {"Simulate", &IIviDriverSession::get_Simulate, VARIANT_FALSE},
};

// Builds a store in which session S can refer to module vqQuobel and asset Load1. The attributes
// go inside the DriverSession start tag and the content between its tags. An empty attributes
// string leaves only a trailing space in the tag, which XML allows.
std::string StoreWithSession(const std::string& attributes, const std::string& content = "") {
  return "<IviConfigStore><SoftwareModule Name=\"vqQuobel\"/><HardwareAsset Name=\"Load1\"/>"
         "<DriverSession Name=\"S\" " +
         attributes + ">" + content + "</DriverSession></IviConfigStore>";
}

using DriverSessionTest = ConfigStoreTest;

TEST_F(DriverSessionTest, TheSamplesSessionGivesItsAssetModuleFlagsAndDriverSetup) {
  LoadOk(kSampleStore);
  ComPtr<IIviDriverSession> session = Session(L"MyLoad");
  ASSERT_TRUE(session);
  ComPtr<IIviHardwareAsset> asset;
  ASSERT_EQ(session->get_HardwareAsset(asset.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(TextOf(asset.Get(), &IIviHardwareAsset::get_Name), L"Load1");
  EXPECT_EQ(TextOf(asset.Get(), &IIviHardwareAsset::get_IOResourceDescriptor), L"TCPIP0::127.0.0.1::5025::SOCKET");
  ComPtr<IIviSoftwareModule> module;
  ASSERT_EQ(session->get_SoftwareModule(module.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(TextOf(module.Get(), &IIviSoftwareModule::get_Name), L"vqQuobel");
  EXPECT_EQ(TextOf(session.Get(), &IIviDriverSession::get_DriverSetup), L"");
  // Listed in kFlags order, so reordering kFlags means reordering this array too.
  const VARIANT_BOOL expected[] = {VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                   VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE};
  for (size_t i = 0; i < std::size(kFlags); ++i) {
    SCOPED_TRACE(kFlags[i].attribute);
    const FlagGetter getter = kFlags[i].getter;
    // Prefilled with 7, which is neither boolean word, so a success that writes nothing is caught.
    VARIANT_BOOL value = 7;
    // Calls the getter through the member-function pointer on the raw interface.
    EXPECT_EQ((session.Get()->*getter)(&value), S_OK);
    EXPECT_EQ(value, expected[i]);
  }
}

// Loads a fresh store for every flag and word pair. true and false are read in any case, along
// with 1 and 0. yes, an empty value, a leading space and 2 are refused.
TEST_F(DriverSessionTest, EachFlagReadsTheBooleanWordsAndOmittedTakesTheDriversDefault) {
  struct Word {
    const char* text;  // null: the attribute is omitted
    HRESULT hr;
    bool value;
  };
  const Word words[] = {{"true", S_OK, true},
                        {"TRUE", S_OK, true},
                        {"False", S_OK, false},
                        {"1", S_OK, true},
                        {"0", S_OK, false},
                        {nullptr, S_OK, false},
                        {"yes", E_IVICONFIG_INVALID_VALUE, false},
                        {"", E_IVICONFIG_INVALID_VALUE, false},
                        {" true", E_IVICONFIG_INVALID_VALUE, false},
                        {"2", E_IVICONFIG_INVALID_VALUE, false}};
  for (const Flag& flag : kFlags) {
    for (const Word& word : words) {
      SCOPED_TRACE(testing::Message() << flag.attribute << "=" << (word.text ? word.text : "<omitted>"));
      // A null word leaves the attribute out, while the empty word writes Attr="", which must fail
      // rather than fall back.
      LoadOk(StoreWithSession(word.text ? std::string(flag.attribute) + "=\"" + word.text + "\"" : ""));
      ComPtr<IIviDriverSession> session = Session(L"S");
      ASSERT_TRUE(session);
      VARIANT_BOOL value = 7;
      ASSERT_EQ((session.Get()->*flag.getter)(&value), word.hr);
      if (FAILED(word.hr)) {
        IID iid = GUID_NULL;
        // NarrowToWide(word.text) is reached only on failing rows, and each of those has non-null
        // text.
        EXPECT_EQ(TakeErrorDescription(&iid), L"The " + NarrowToWide(flag.attribute) + L" value \"" +
                                                  NarrowToWide(word.text) +
                                                  L"\" of DriverSession \"S\" is not a boolean.");
        EXPECT_EQ(iid, IidOf<IIviDriverSession>());
        continue;
      }
      // For the omitted row, the expected value is the flag's own fallback; the row's value field
      // is not used.
      EXPECT_EQ(value, word.text ? ToVariantBool(word.value) : flag.fallback);
    }
  }
}

// An empty HardwareAsset attribute and an omitted SoftwareModule both succeed with a null pointer
// rather than failing. An omitted DriverSetup reads as empty text.
TEST_F(DriverSessionTest, OmittedReferencesAndTextsAreEmpty) {
  LoadOk("<IviConfigStore><DriverSession Name=\"S\" HardwareAsset=\"\"/></IviConfigStore>");
  ComPtr<IIviDriverSession> session = Session(L"S");
  ASSERT_TRUE(session);
  ComPtr<IIviHardwareAsset> asset;
  EXPECT_EQ(session->get_HardwareAsset(asset.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_FALSE(asset);
  ComPtr<IIviSoftwareModule> module;
  EXPECT_EQ(session->get_SoftwareModule(module.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_FALSE(module);
  EXPECT_EQ(TextOf(session.Get(), &IIviDriverSession::get_DriverSetup), L"");

  // Load1 exists in this store but has no IOResourceDescriptor, which reads as empty text.
  LoadOk(StoreWithSession("HardwareAsset=\"Load1\""));
  ASSERT_EQ(Session(L"S")->get_HardwareAsset(asset.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(TextOf(asset.Get(), &IIviHardwareAsset::get_IOResourceDescriptor), L"");
}

TEST_F(DriverSessionTest, AReferenceToAMissingAssetOrModuleIsAFailure) {
  // "load1" differs from the asset Load1 only in case, so the expected failure shows references
  // match case-sensitively.
  LoadOk(StoreWithSession("HardwareAsset=\"load1\" SoftwareModule=\"Missing\""));
  ComPtr<IIviDriverSession> session = Session(L"S");
  ASSERT_TRUE(session);
  ComPtr<IIviHardwareAsset> asset;
  EXPECT_EQ(session->get_HardwareAsset(asset.ReleaseAndGetAddressOf()), E_IVICONFIG_BAD_REFERENCE);
  // The failing getter leaves the out pointer null.
  EXPECT_FALSE(asset);
  EXPECT_EQ(TakeErrorDescription(),
            L"DriverSession \"S\" refers to HardwareAsset \"load1\", which is not in the configuration store.");
  ComPtr<IIviSoftwareModule> module;
  EXPECT_EQ(session->get_SoftwareModule(module.ReleaseAndGetAddressOf()), E_IVICONFIG_BAD_REFERENCE);
  EXPECT_EQ(TakeErrorDescription(),
            L"DriverSession \"S\" refers to SoftwareModule \"Missing\", which is not in the configuration store.");
}

TEST_F(DriverSessionTest, ANameTheItemLacksIsAMissingValue) {
  // The module lacks a Name attribute and its physical name lacks RCName; the items are still
  // reachable by position.
  LoadOk("<IviConfigStore><SoftwareModule><PhysicalName Name=\"P\"/></SoftwareModule></IviConfigStore>");
  ComPtr<IIviSoftwareModuleCollection> modules;
  ASSERT_EQ(store_->get_SoftwareModules(modules.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IIviSoftwareModule> module;
  ASSERT_EQ(ItemOf(modules.Get(), 1, &module), S_OK);
  BSTR name = nullptr;
  EXPECT_EQ(module->get_Name(&name), E_IVICONFIG_MISSING_VALUE);
  // name stays null on failure, so it is reused for get_RCName without freeing.
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(TakeErrorDescription(), L"SoftwareModule has no Name value in the configuration store.");
  ComPtr<IIviPhysicalNameCollection> names;
  ASSERT_EQ(module->get_PhysicalNames(names.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IIviPhysicalName> physical;
  ASSERT_EQ(ItemOf(names.Get(), 1, &physical), S_OK);
  EXPECT_EQ(physical->get_RCName(&name), E_IVICONFIG_MISSING_VALUE);
  EXPECT_EQ(TakeErrorDescription(), L"PhysicalName \"P\" has no RCName value in the configuration store.");
}

using CollectionTest = ConfigStoreTest;

// The store holds two PhysicalNames called Out1 and an Other element also called Out1. A count of
// 3 shows that only PhysicalName elements are collected. Positions follow document order, and
// lookup by name returns the first match, the one whose RCName is Outputs.
TEST_F(CollectionTest, ItemsAreFoundByExactNameOrByPositionFromOne) {
  LoadOk(
      "<IviConfigStore><SoftwareModule Name=\"M\">"
      "<PhysicalName Name=\"Out1\" RCName=\"Outputs\"/><Other Name=\"Out1\"/>"
      "<PhysicalName Name=\"Out2\" RCName=\"Outputs\"/><PhysicalName Name=\"Out1\" RCName=\"Second\"/>"
      "</SoftwareModule></IviConfigStore>");
  ComPtr<IIviSoftwareModule> module = Module(L"M");
  ASSERT_TRUE(module);
  ComPtr<IIviPhysicalNameCollection> names;
  ASSERT_EQ(module->get_PhysicalNames(names.ReleaseAndGetAddressOf()), S_OK);

  LONG count = 0;
  ASSERT_EQ(names->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  struct Row {
    int line;
    LONG position;
    const wchar_t* name;
    const wchar_t* rc_name;
  };
  const Row rows[] = {
      {__LINE__, 1, L"Out1", L"Outputs"}, {__LINE__, 2, L"Out2", L"Outputs"}, {__LINE__, 3, L"Out1", L"Second"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ComPtr<IIviPhysicalName> name;
    ASSERT_EQ(ItemOf(names.Get(), row.position, &name), S_OK);
    EXPECT_EQ(TextOf(name.Get(), &IIviPhysicalName::get_Name), row.name);
    EXPECT_EQ(TextOf(name.Get(), &IIviPhysicalName::get_RCName), row.rc_name);
  }
  ComPtr<IIviPhysicalName> first;
  ASSERT_EQ(ItemOf(names.Get(), L"Out1", &first), S_OK);
  EXPECT_EQ(TextOf(first.Get(), &IIviPhysicalName::get_RCName), L"Outputs");

  // get_Item is called directly with a VT_I2 VARIANT holding 2, which is read as position 2.
  VARIANT short_position;
  VariantInit(&short_position);
  short_position.vt = VT_I2;
  short_position.iVal = 2;
  ComPtr<IIviPhysicalName> second;
  ASSERT_EQ(names->get_Item(short_position, second.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(TextOf(second.Get(), &IIviPhysicalName::get_Name), L"Out2");
}

TEST_F(CollectionTest, AMissingItemIsAFailure) {
  LoadOk(kSampleStore);
  ComPtr<IIviSoftwareModuleCollection> modules;
  ASSERT_EQ(store_->get_SoftwareModules(modules.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IIviSoftwareModule> module;
  // "vqquobel" differs from vqQuobel only in case, so name lookup is case-sensitive; an empty name
  // also fails. Each failure leaves module null.
  for (const wchar_t* name : {L"vqquobel", L"", L"Other"}) {
    EXPECT_EQ(ItemOf(modules.Get(), name, &module), E_IVICONFIG_NOT_FOUND) << name;
    EXPECT_FALSE(module);
  }
  IID iid = GUID_NULL;
  // The description checked is that of the last lookup, "Other", and its interface is the
  // collection's.
  EXPECT_EQ(TakeErrorDescription(&iid), L"No SoftwareModule named \"Other\" is in the configuration store.");
  EXPECT_EQ(iid, IidOf<IIviSoftwareModuleCollection>());
  // Positions start at 1, so 0 and -1 fail, and 2 is past the end.
  for (const LONG position : {0, 2, -1}) {
    EXPECT_EQ(ItemOf(modules.Get(), position, &module), E_IVICONFIG_NOT_FOUND) << position;
  }
  EXPECT_EQ(TakeErrorDescription(), L"No SoftwareModule is at position -1.");
  // A VT_UNKNOWN VARIANT is neither a name nor a position, so get_Item gives E_INVALIDARG rather
  // than E_IVICONFIG_NOT_FOUND.
  VARIANT unknown;
  VariantInit(&unknown);
  unknown.vt = VT_UNKNOWN;
  unknown.punkVal = nullptr;
  EXPECT_EQ(modules->get_Item(unknown, module.ReleaseAndGetAddressOf()), E_INVALIDARG);
  // A null out pointer gives E_POINTER.
  EXPECT_EQ(modules->get_Count(nullptr), E_POINTER);
}

TEST_F(CollectionTest, TheSamplesModuleGivesItsSettingsAndPhysicalNames) {
  LoadOk(kSampleStore);
  ComPtr<IIviSoftwareModule> module = Module(L"vqQuobel");
  ASSERT_TRUE(module);
  ComPtr<IIviDataComponentCollection> components;
  ASSERT_EQ(module->get_DataComponents(components.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IIviDataComponentCollection> inner = MembersOf(components.Get(), L"Configurable Initial Settings");
  ASSERT_TRUE(inner);
  ComPtr<IIviDataComponent> model;
  ASSERT_EQ(ItemOf(inner.Get(), 1, &model), S_OK);
  // The spaces around " Model " are kept, so item names are not trimmed.
  EXPECT_EQ(TextOf(model.Get(), &IIviDataComponent::get_Name), L" Model ");
  EXPECT_EQ(TextOf(model.Get(), &IIviDataComponent::get_Type), L"String");
  ComPtr<IIviString> text;
  ASSERT_EQ(model.As(&text), S_OK);
  EXPECT_EQ(TextOf(text.Get(), &IIviString::get_Value), L"QuobelP");

  ComPtr<IIviPhysicalNameCollection> names;
  ASSERT_EQ(module->get_PhysicalNames(names.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IIviPhysicalName> name;
  ASSERT_EQ(ItemOf(names.Get(), L"Out1", &name), S_OK);
  EXPECT_EQ(TextOf(name.Get(), &IIviPhysicalName::get_RCName), L"Outputs");
}

TEST_F(CollectionTest, TheSamplesSessionGivesItsVirtualNames) {
  LoadOk(kSampleStore);
  ComPtr<IIviVirtualNameCollection> names;
  ASSERT_EQ(Session(L"LoadSession")->get_VirtualNames(names.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IIviVirtualName> name;
  ASSERT_EQ(ItemOf(names.Get(), 1, &name), S_OK);
  EXPECT_EQ(TextOf(name.Get(), &IIviVirtualName::get_Name), L"CH");
  EXPECT_EQ(TextOf(name.Get(), &IIviVirtualName::get_MapTo), L"OUT");
  ComPtr<IIviVirtualRangeCollection> ranges;
  ASSERT_EQ(name->get_VirtualRanges(ranges.ReleaseAndGetAddressOf()), S_OK);
  LONG count = 0;
  ASSERT_EQ(ranges->get_Count(&count), S_OK);
  ASSERT_EQ(count, 1);
  ComPtr<IIviVirtualRange> range;
  ASSERT_EQ(ItemOf(ranges.Get(), 1, &range), S_OK);
  LONG min = 0, max = 0, start = 0;
  EXPECT_EQ(range->get_Min(&min), S_OK);
  EXPECT_EQ(range->get_Max(&max), S_OK);
  EXPECT_EQ(range->get_StartingPhysicalIndex(&start), S_OK);
  EXPECT_EQ(min, 1);
  EXPECT_EQ(max, 3);
  EXPECT_EQ(start, 5);
}

}  // namespace
