/*
 * Checks the GetInitialSetting overloads against an InitialSettingsMap that SetUp fills with text,
 * integer, boolean and real entries. Names match regardless of case ("FLAG", "Ratio", "MODEL" and
 * "Word" all find their entries). Each overload converts the stored value to the requested type.
 * On a missing name or a failed conversion it returns false and leaves the output as it was.
 */
#include "driver/initial_settings.h"

#include <gtest/gtest.h>

namespace {

class InitialSettings : public testing::Test {
 protected:
  void SetUp() override {
    PutText(L"model", L"QuobelX");
    PutText(L"ratio", L"2.5");
    PutText(L"word", L"abc");
    Put(L"count", VT_I4).lVal = 42;
    Put(L"flag", VT_BOOL).boolVal = VARIANT_TRUE;
    Put(L"off", VT_BOOL).boolVal = VARIANT_FALSE;
    Put(L"big", VT_R8).dblVal = 1e20;
  }

  // Creates the entry on first use and sets its type; the caller then writes the matching value
  // member.
  VARIANT& Put(const wchar_t* name, VARTYPE vt) {
    VARIANT& v = settings_.try_emplace(name).first->second;
    v.vt = vt;
    return v;
  }
  // Stores a newly allocated BSTR as the entry's value.
  void PutText(const wchar_t* name, const wchar_t* text) { Put(name, VT_BSTR).bstrVal = SysAllocString(text); }

  InitialSettingsMap settings_;
};

TEST_F(InitialSettings, BoolFormConvertsAndAnyNonZeroIsTrue) {
  const struct {
    int line;
    std::wstring_view name;
    bool found, value;
  } rows[] = {
      {__LINE__, L"flag", true, true},   {__LINE__, L"FLAG", true, true},     {__LINE__, L"off", true, false},
      {__LINE__, L"count", true, true},  {__LINE__, L"word", false, false},   {__LINE__, L"missing", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    bool value = !row.value;  // must stay so when nothing is found
    EXPECT_EQ(GetInitialSetting(settings_, row.name, &value), row.found);
    // A non-zero integer reads as true, and the text "abc" does not convert, so the output keeps
    // its opposite value.
    EXPECT_EQ(value, row.found ? row.value : !row.value);
  }
}

TEST_F(InitialSettings, NumberFormsConvertByTheVariantRules) {
  double real = -1;
  EXPECT_TRUE(GetInitialSetting(settings_, L"Ratio", &real));
  EXPECT_EQ(real, 2.5);
  // An integer entry also converts to a double.
  EXPECT_TRUE(GetInitialSetting(settings_, L"count", &real));
  EXPECT_EQ(real, 42.0);
  real = -1;
  // The text "abc" has no numeric reading, so real keeps -1.
  EXPECT_FALSE(GetInitialSetting(settings_, L"word", &real));
  EXPECT_EQ(real, -1);

  LONG whole = -1;
  EXPECT_TRUE(GetInitialSetting(settings_, L"count", &whole));
  EXPECT_EQ(whole, 42);
  EXPECT_TRUE(GetInitialSetting(settings_, L"ratio", &whole));
  EXPECT_EQ(whole, 2);  // halves round to even
  whole = -1;
  // 1e20 does not fit a LONG, so the conversion fails and whole keeps -1.
  EXPECT_FALSE(GetInitialSetting(settings_, L"big", &whole));
  EXPECT_EQ(whole, -1);
}

TEST_F(InitialSettings, StringFormAnswersOnlyStoredStrings) {
  std::wstring text = L"kept";
  EXPECT_TRUE(GetInitialSetting(settings_, L"MODEL", &text));
  EXPECT_EQ(text, L"QuobelX");
  text = L"kept";
  // A number stored under "count" is not answered as text, even though it could be printed.
  EXPECT_FALSE(GetInitialSetting(settings_, L"count", &text));
  EXPECT_EQ(text, L"kept");
}

TEST_F(InitialSettings, VariantFormCopiesTheStoredValue) {
  CVariant copy;
  copy.vt = VT_BSTR;
  copy.bstrVal = SysAllocString(L"replaced");
  // The previous string in copy is replaced, and the stored value is copied rather than shared.
  ASSERT_TRUE(GetInitialSetting(settings_, L"Word", static_cast<VARIANT*>(&copy)));
  ASSERT_EQ(copy.vt, VT_BSTR);
  EXPECT_EQ(std::wstring(copy.bstrVal), L"abc");
  // The returned BSTR is a separate allocation from the one the map holds.
  EXPECT_NE(copy.bstrVal, settings_.at(L"word").bstrVal);
  EXPECT_FALSE(GetInitialSetting(settings_, L"missing", static_cast<VARIANT*>(&copy)));
  // On a miss the variant keeps its previous contents.
  EXPECT_EQ(copy.vt, VT_BSTR);
}

}  // namespace
