/*
 * Checks how the driver's inherent getters refuse a null out-pointer and how a stored model
 * setting replaces the instrument model. The first test calls each getter directly on CDriver,
 * below the COM entries. It expects the null-pointer result with a text naming that method and its
 * parameter. The second test derives ConfiguredQuobel to write initial settings into the object,
 * initialises it in simulation, and calls ApplyModelSetting after each change to the "model"
 * entry.
 */
#include <gtest/gtest.h>

#include <functional>

#include "quobel_test_support.h"

namespace {

// The null-pointer result that every row below must return.
constexpr HRESULT kNullPointer = MakeHResult(0x80047058);

}  // namespace

// The COM entries refuse a null out-pointer before a getter runs; a caller
// inside the driver reaches the getter directly and gets the same refusal.
TEST(InherentGetters, EachTestsItsOwnOutPointer) {
  ComPtr<Quobel> q = NewQuobel();
  // Calls go through this CDriver reference rather than a COM interface, so each getter must test
  // its own pointer.
  CDriver& driver = *q.Get();
  struct Row {
    const wchar_t* method;
    const wchar_t* parameter;
    std::function<HRESULT(CDriver&)> call;
  };
  // GetNextInterchangeWarning names its parameter pbstrWarning; every other row names val.
  const Row rows[] = {
      {L"get_Initialized", L"val", [](CDriver& d) { return d.get_Initialized(nullptr); }},
      {L"get_Description", L"val", [](CDriver& d) { return d.get_Description(nullptr); }},
      {L"get_Revision", L"val", [](CDriver& d) { return d.get_Revision(nullptr); }},
      {L"get_Vendor", L"val", [](CDriver& d) { return d.get_Vendor(nullptr); }},
      {L"get_GroupCapabilities", L"val", [](CDriver& d) { return d.get_GroupCapabilities(nullptr); }},
      {L"get_Identifier", L"val", [](CDriver& d) { return d.get_Identifier(nullptr); }},
      {L"get_InstrumentFirmwareRevision", L"val",
       [](CDriver& d) { return d.get_InstrumentFirmwareRevision(nullptr); }},
      {L"get_InstrumentManufacturer", L"val", [](CDriver& d) { return d.get_InstrumentManufacturer(nullptr); }},
      {L"get_InstrumentModel", L"val", [](CDriver& d) { return d.get_InstrumentModel(nullptr); }},
      {L"get_SpecificationMajorVersion", L"val", [](CDriver& d) { return d.get_SpecificationMajorVersion(nullptr); }},
      {L"get_SpecificationMinorVersion", L"val", [](CDriver& d) { return d.get_SpecificationMinorVersion(nullptr); }},
      {L"get_SupportedInstrumentModels", L"val", [](CDriver& d) { return d.get_SupportedInstrumentModels(nullptr); }},
      {L"get_LogicalName", L"val", [](CDriver& d) { return d.get_LogicalName(nullptr); }},
      {L"get_IoResourceDescriptor", L"val", [](CDriver& d) { return d.get_IoResourceDescriptor(nullptr); }},
      {L"get_DriverSetup", L"val", [](CDriver& d) { return d.get_DriverSetup(nullptr); }},
      {L"get_Cache", L"val", [](CDriver& d) { return d.get_Cache(nullptr); }},
      {L"get_InterchangeCheck", L"val", [](CDriver& d) { return d.get_InterchangeCheck(nullptr); }},
      {L"get_QueryInstrumentStatus", L"val", [](CDriver& d) { return d.get_QueryInstrumentStatus(nullptr); }},
      {L"get_RangeCheck", L"val", [](CDriver& d) { return d.get_RangeCheck(nullptr); }},
      {L"get_RecordCoercions", L"val", [](CDriver& d) { return d.get_RecordCoercions(nullptr); }},
      {L"get_Simulate", L"val", [](CDriver& d) { return d.get_Simulate(nullptr); }},
      {L"GetNextInterchangeWarning", L"pbstrWarning", [](CDriver& d) { return d.GetNextInterchangeWarning(nullptr); }},
      {L"GetNextCoercionRecord", L"val", [](CDriver& d) { return d.GetNextCoercionRecord(nullptr); }},
      {L"get_NativeCHandle", L"val", [](CDriver& d) { return d.get_NativeCHandle(nullptr); }},
  };
  for (const Row& r : rows) {
    // Wide method names are printed through PrintToString so a failing row shows which getter it
    // was.
    SCOPED_TRACE(testing::PrintToString(std::wstring(r.method)));
    // The null-pointer result must come with a description naming that row's method and parameter.
    EXPECT_EQ(r.call(driver), kNullPointer);
    EXPECT_EQ(TakeThreadError().description, L"Quobel: Null pointer passed for method " + std::wstring(r.method) +
                                                 L", parameter " + r.parameter + L".");
  }
}

namespace {

// The initial settings a configuration store would have loaded.
class ConfiguredQuobel : public Quobel {
 public:
  VARIANT& Setting(const wchar_t* name, VARTYPE vt) {
    // try_emplace keeps an existing entry, so writing the same name again reuses that entry and
    // only its type and value are set.
    VARIANT& v = initial_settings_.try_emplace(name).first->second;
    v.vt = vt;
    return v;
  }
};

}  // namespace

TEST(InherentGetters, ModelSettingBecomesTheInstrumentModelWhenItIsText) {
  ComPtr<ConfiguredQuobel> q = NewQuobel<ConfiguredQuobel>();
  CBstr resource(L"x"), options(L"Simulate=true");
  // Simulation opens no session, so the model is the default until a text setting is applied.
  ASSERT_EQ(static_cast<IQuobel*>(q.Get())->Initialize(resource.Get(), 0, 0, options.Get()), S_OK);
  auto model = [&] {
    CBstr text;
    EXPECT_EQ(static_cast<IIviDriverIdentity*>(q.Get())->get_InstrumentModel(&text), S_OK);
    return text.Str();
  };
  EXPECT_EQ(q->ApplyModelSetting(), S_OK);  // no setting: the model stays
  EXPECT_EQ(model(), L"QuobelP");
  // An integer under "model" is ignored; only a BSTR entry replaces the model.
  q->Setting(L"model", VT_I4).lVal = 7;
  EXPECT_EQ(q->ApplyModelSetting(), S_OK);  // not text: the model stays
  EXPECT_EQ(model(), L"QuobelP");
  q->Setting(L"model", VT_BSTR).bstrVal = SysAllocString(L"QuobelX");
  EXPECT_EQ(q->ApplyModelSetting(), S_OK);
  EXPECT_EQ(model(), L"QuobelX");
}
