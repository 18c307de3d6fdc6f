// Data components: the typed values, structures, and the failures of values
// that are missing or do not parse.
#include <cmath>
#include <string>

#include "config_store_support.h"

namespace {

// Fixture whose LoadComponent wraps the caller's attribute text in a one-session store, so the
// table-driven tests below change only Type and Value from row to row.
class DataComponentTest : public ConfigStoreTest {
 protected:
  // Loads a store whose session "S" has the one component given and returns it.
  ComPtr<IIviDataComponent> LoadComponent(const std::string& attributes) {
    // The attributes are pasted into the element as raw text, so they must be well-formed XML
    // attribute text such as Type="Integer" Value="7". An empty string gives a component with only
    // its Name.
    LoadOk("<IviConfigStore><DriverSession Name=\"S\"><DataComponent Name=\"C\" " + attributes +
           "/></DriverSession></IviConfigStore>");
    ComPtr<IIviDataComponentCollection> components;
    // EXPECT rather than ASSERT, because this helper returns a value. When a step fails, the
    // returned pointer stays null and the caller's ASSERT_TRUE stops that row.
    EXPECT_EQ(Session(L"S")->get_DataComponents(components.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IIviDataComponent> component;
    EXPECT_EQ(ItemOf(components.Get(), L"C", &component), S_OK);
    return component;
  }
};

// Which typed interface a component answers.
enum class Typed { String, Integer, Real, Boolean, Structure, None };

// Asks the component for each of the five typed interfaces and keeps the last one that answered.
// The EXPECT_LE check fails whenever more than one answers, so the result names a single interface
// whenever that check passes.
Typed TypedInterfaceOf(IIviDataComponent* component) {
  // Wrapping the borrowed pointer adds a reference that holder releases on return, so the caller's
  // reference count ends where it began.
  ComPtr<IIviDataComponent> holder(component);
  ComPtr<IIviString> s;
  ComPtr<IIviInteger> i;
  ComPtr<IIviReal> r;
  ComPtr<IIviBoolean> b;
  ComPtr<IIviStructure> st;
  int answered = 0;
  Typed found = Typed::None;
  // The comma operator lets one if both bump the count and record the interface.
  if (SUCCEEDED(holder.As(&s))) ++answered, found = Typed::String;
  if (SUCCEEDED(holder.As(&i))) ++answered, found = Typed::Integer;
  if (SUCCEEDED(holder.As(&r))) ++answered, found = Typed::Real;
  if (SUCCEEDED(holder.As(&b))) ++answered, found = Typed::Boolean;
  if (SUCCEEDED(holder.As(&st))) ++answered, found = Typed::Structure;
  EXPECT_LE(answered, 1);
  return found;
}

// Type names match in any case. Rows for APIReference, for an unknown word and for an omitted Type
// (null) all expect the component to answer no typed interface.
TEST_F(DataComponentTest, TheTypeChoosesTheOneTypedInterfaceWithoutRegardToCase) {
  struct Row {
    int line;
    const char* type;
    Typed typed;
  };
  const Row rows[] = {
      {__LINE__, "String", Typed::String},       {__LINE__, "integer", Typed::Integer},
      {__LINE__, "REAL", Typed::Real},           {__LINE__, "boolean", Typed::Boolean},
      {__LINE__, "Structure", Typed::Structure}, {__LINE__, "APIReference", Typed::None},
      {__LINE__, "Unknown", Typed::None},        {__LINE__, nullptr, Typed::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // A null type leaves the Type attribute out entirely instead of writing Type="".
    ComPtr<IIviDataComponent> component =
        LoadComponent(row.type ? std::string("Type=\"") + row.type + "\" Value=\"1\"" : "Value=\"1\"");
    ASSERT_TRUE(component);
    EXPECT_EQ(TypedInterfaceOf(component.Get()), row.typed);
    // Every row's component, typed or not, must still answer IUnknown.
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(component.As(&unknown), S_OK);
  }
}

TEST_F(DataComponentTest, TypedValuesParseOrFailWithTheirOwnResult) {
  struct Row {
    int line;
    std::string attributes;
    HRESULT hr;
    std::wstring text;  // the value as text, or the failure's description
  };
  // Worked values: "-1.5e3" reads as -1500 and std::to_wstring prints a double with six decimals,
  // giving "-1500.000000". Boolean TRUE comes back as VARIANT_TRUE, printed as "-1". INT32_MIN and
  // INT32_MAX parse, while 2147483648 (one past) fails. A leading space, an empty value, a comma
  // decimal and the overflowing 1e999 all fail. A String keeps its spaces, and an empty String is
  // valid.
  const Row rows[] = {
      {__LINE__, "Type=\"String\" Value=\" Quobel P \"", S_OK, L" Quobel P "},
      {__LINE__, "Type=\"String\" Value=\"\"", S_OK, L""},
      {__LINE__, "Type=\"Integer\" Value=\"-2147483648\"", S_OK, L"-2147483648"},
      {__LINE__, "Type=\"Integer\" Value=\"2147483647\"", S_OK, L"2147483647"},
      {__LINE__, "Type=\"Real\" Value=\"-1.5e3\"", S_OK, L"-1500.000000"},
      {__LINE__, "Type=\"Real\" Value=\"42\"", S_OK, L"42.000000"},
      {__LINE__, "Type=\"Boolean\" Value=\"TRUE\"", S_OK, L"-1"},
      {__LINE__, "Type=\"Boolean\" Value=\"0\"", S_OK, L"0"},
      {__LINE__, "Type=\"String\"", E_IVICONFIG_MISSING_VALUE,
       L"DataComponent \"C\" has no Value value in the configuration store."},
      {__LINE__, "Type=\"Integer\"", E_IVICONFIG_MISSING_VALUE,
       L"DataComponent \"C\" has no Value value in the configuration store."},
      {__LINE__, "Type=\"Integer\" Value=\"2147483648\"", E_IVICONFIG_INVALID_VALUE,
       L"The Value value \"2147483648\" of DataComponent \"C\" is not a 32-bit integer."},
      {__LINE__, "Type=\"Integer\" Value=\"12abc\"", E_IVICONFIG_INVALID_VALUE,
       L"The Value value \"12abc\" of DataComponent \"C\" is not a 32-bit integer."},
      {__LINE__, "Type=\"Integer\" Value=\" 5\"", E_IVICONFIG_INVALID_VALUE,
       L"The Value value \" 5\" of DataComponent \"C\" is not a 32-bit integer."},
      {__LINE__, "Type=\"Integer\" Value=\"\"", E_IVICONFIG_INVALID_VALUE,
       L"The Value value \"\" of DataComponent \"C\" is not a 32-bit integer."},
      {__LINE__, "Type=\"Real\" Value=\"1,5\"", E_IVICONFIG_INVALID_VALUE,
       L"The Value value \"1,5\" of DataComponent \"C\" is not a real number."},
      {__LINE__, "Type=\"Real\" Value=\"1e999\"", E_IVICONFIG_INVALID_VALUE,
       L"The Value value \"1e999\" of DataComponent \"C\" is not a real number."},
      {__LINE__, "Type=\"Boolean\" Value=\"on\"", E_IVICONFIG_INVALID_VALUE,
       L"The Value value \"on\" of DataComponent \"C\" is not a boolean."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ComPtr<IIviDataComponent> component = LoadComponent(row.attributes);
    ASSERT_TRUE(component);
    std::wstring text;
    HRESULT hr = E_FAIL;
    // Records which typed interface's getter ran, so a failure can be checked to report that
    // interface. It stays GUID_NULL if the component answered none.
    IID expected_iid = GUID_NULL;
    if (ComPtr<IIviString> value; SUCCEEDED(component.As(&value))) {
      expected_iid = IidOf<IIviString>();
      // Starts null so that a failing getter leaves nothing to free; SysFreeString accepts null.
      BSTR out = nullptr;
      hr = value->get_Value(&out);
      text = BstrView(out);
      SysFreeString(out);
    } else if (ComPtr<IIviInteger> value; SUCCEEDED(component.As(&value))) {
      expected_iid = IidOf<IIviInteger>();
      LONG out = 0;
      hr = value->get_Value(&out);
      text = std::to_wstring(out);
    } else if (ComPtr<IIviReal> value; SUCCEEDED(component.As(&value))) {
      expected_iid = IidOf<IIviReal>();
      double out = 0;
      hr = value->get_Value(&out);
      text = std::to_wstring(out);
    } else if (ComPtr<IIviBoolean> value; SUCCEEDED(component.As(&value))) {
      expected_iid = IidOf<IIviBoolean>();
      // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a getter that reports success without
      // writing would show up as "7" in the text.
      VARIANT_BOOL out = 7;
      hr = value->get_Value(&out);
      text = std::to_wstring(out);
    }
    // ASSERT, since the text or description checks after it mean nothing when the result code is
    // wrong.
    ASSERT_EQ(hr, row.hr);
    if (SUCCEEDED(hr)) {
      EXPECT_EQ(text, row.text);
      continue;
    }
    IID iid = GUID_NULL;
    EXPECT_EQ(TakeErrorDescription(&iid), row.text);
    // The error info must name the typed interface whose getter failed, not IIviDataComponent.
    EXPECT_EQ(iid, expected_iid);
  }
}

// The inner Type is written "structure", checking case once more. Members are expected in document
// order A, Inner, B. Deep is reached only through Inner's own collection.
TEST_F(DataComponentTest, AStructureHoldsItsComponentsInOrderAndNestsFurther) {
  LoadOk(
      "<IviConfigStore><SoftwareModule Name=\"M\">"
      "<DataComponent Name=\"Configurable Initial Settings\" Type=\"Structure\">"
      "<DataComponent Name=\"A\" Type=\"Integer\" Value=\"7\"/>"
      "<DataComponent Name=\"Inner\" Type=\"structure\"><DataComponent Name=\"Deep\" Type=\"Real\" Value=\"2.5\"/>"
      "</DataComponent><DataComponent Name=\"B\" Type=\"Boolean\" Value=\"false\"/>"
      "</DataComponent></SoftwareModule></IviConfigStore>");
  ComPtr<IIviSoftwareModule> module = Module(L"M");
  ASSERT_TRUE(module);
  ComPtr<IIviDataComponentCollection> top;
  ASSERT_EQ(module->get_DataComponents(top.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IIviDataComponentCollection> members = MembersOf(top.Get(), L"Configurable Initial Settings");
  ASSERT_TRUE(members);
  LONG count = 0;
  ASSERT_EQ(members->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  const wchar_t* names[] = {L"A", L"Inner", L"B"};
  // Positions run from 1 to count, matching names[i - 1].
  for (LONG i = 1; i <= count; ++i) {
    ComPtr<IIviDataComponent> member;
    ASSERT_EQ(ItemOf(members.Get(), i, &member), S_OK);
    EXPECT_EQ(TextOf(member.Get(), &IIviDataComponent::get_Name), names[i - 1]);
  }
  // Reassigning drops the outer collection; the nested one is fetched from Inner's member list.
  members = MembersOf(members.Get(), L"Inner");
  ASSERT_TRUE(members);
  ComPtr<IIviDataComponent> deep;
  ASSERT_EQ(ItemOf(members.Get(), L"Deep", &deep), S_OK);
  ComPtr<IIviReal> real;
  ASSERT_EQ(deep.As(&real), S_OK);
  double value = 0;
  EXPECT_EQ(real->get_Value(&value), S_OK);
  EXPECT_EQ(value, 2.5);
}

}  // namespace
