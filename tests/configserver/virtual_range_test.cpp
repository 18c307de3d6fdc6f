// Virtual ranges: their bounds, and the ranges a client could not walk in a
// bounded loop with 32-bit indices.
#include <cstdint>
#include <string>

#include "config_store_support.h"

namespace {

using VirtualRangeTest = ConfigStoreTest;

TEST_F(VirtualRangeTest, BoundsAreReadOrTheRangeIsRefused) {
  struct Row {
    int line;
    std::string attributes;
    HRESULT hr;
    LONG min, max, start;
    std::wstring description;
  };
  const std::string max = std::to_string(INT32_MAX), min = std::to_string(INT32_MIN);
  const Row rows[] = {
      {__LINE__, "Min=\"1\" Max=\"3\" StartingPhysicalIndex=\"5\"", S_OK, 1, 3, 5, L""},
      {__LINE__, "Min=\"3\" Max=\"1\" StartingPhysicalIndex=\"5\"", S_OK, 3, 1, 5, L""},
      {__LINE__, "Min=\"" + max + "\" Max=\"" + min + "\" StartingPhysicalIndex=\"" + max + "\"", S_OK, INT32_MAX,
       INT32_MIN, INT32_MAX, L""},
      {__LINE__, "Min=\"1\" Max=\"10000\" StartingPhysicalIndex=\"0\"", S_OK, 1, 10000, 0, L""},
      {__LINE__, "Min=\"-5\" Max=\"9994\" StartingPhysicalIndex=\"-7\"", S_OK, -5, 9994, -7, L""},
      {__LINE__, "Min=\"0\" Max=\"9999\" StartingPhysicalIndex=\"" + std::to_string(INT32_MAX - 9999) + "\"", S_OK, 0,
       9999, INT32_MAX - 9999, L""},
      {__LINE__, "Min=\"" + std::to_string(INT32_MAX - 1) + "\" Max=\"" + max + "\" StartingPhysicalIndex=\"0\"", S_OK,
       INT32_MAX - 1, INT32_MAX, 0, L""},
      {__LINE__, "Min=\"1\" Max=\"10001\" StartingPhysicalIndex=\"0\"", E_IVICONFIG_INVALID_VALUE, 0, 0, 0,
       L"The VirtualRange from 1 to 10001 gives more than 10000 names."},
      {__LINE__, "Min=\"" + min + "\" Max=\"" + max + "\" StartingPhysicalIndex=\"0\"", E_IVICONFIG_INVALID_VALUE, 0, 0,
       0,
       L"The VirtualRange from " + std::to_wstring(INT32_MIN) + L" to " + std::to_wstring(INT32_MAX) +
           L" gives more than 10000 names."},
      {__LINE__, "Min=\"0\" Max=\"9999\" StartingPhysicalIndex=\"" + std::to_string(INT32_MAX - 9998) + "\"",
       E_IVICONFIG_INVALID_VALUE, 0, 0, 0, L"The VirtualRange from 0 to 9999 has physical indices beyond 2147483647."},
      {__LINE__, "Min=\"1\" Max=\"2\" StartingPhysicalIndex=\"" + max + "\"", E_IVICONFIG_INVALID_VALUE, 0, 0, 0,
       L"The VirtualRange from 1 to 2 has physical indices beyond 2147483647."},
      {__LINE__, "Min=\"1\" Max=\"3\"", E_IVICONFIG_MISSING_VALUE, 0, 0, 0,
       L"VirtualRange has no StartingPhysicalIndex value in the configuration store."},
      {__LINE__, "Max=\"3\" StartingPhysicalIndex=\"5\"", E_IVICONFIG_MISSING_VALUE, 0, 0, 0,
       L"VirtualRange has no Min value in the configuration store."},
      {__LINE__, "Min=\"one\" Max=\"3\" StartingPhysicalIndex=\"5\"", E_IVICONFIG_INVALID_VALUE, 0, 0, 0,
       L"The Min value \"one\" of VirtualRange is not a 32-bit integer."},
      {__LINE__, "Min=\"1\" Max=\"2147483648\" StartingPhysicalIndex=\"5\"", E_IVICONFIG_INVALID_VALUE, 0, 0, 0,
       L"The Max value \"2147483648\" of VirtualRange is not a 32-bit integer."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    LoadOk("<IviConfigStore><DriverSession Name=\"S\"><VirtualName Name=\"CH\" MapTo=\"OUT\"><VirtualRange " +
           row.attributes + "/></VirtualName></DriverSession></IviConfigStore>");
    ComPtr<IIviVirtualNameCollection> names;
    ASSERT_EQ(Session(L"S")->get_VirtualNames(names.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IIviVirtualName> name;
    ASSERT_EQ(ItemOf(names.Get(), L"CH", &name), S_OK);
    ComPtr<IIviVirtualRangeCollection> ranges;
    ASSERT_EQ(name->get_VirtualRanges(ranges.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IIviVirtualRange> range;
    ASSERT_EQ(ItemOf(ranges.Get(), 1, &range), S_OK);
    LONG values[3] = {7, 7, 7};
    const HRESULT results[] = {range->get_Min(&values[0]), range->get_Max(&values[1]),
                               range->get_StartingPhysicalIndex(&values[2])};
    for (const HRESULT hr : results) EXPECT_EQ(hr, row.hr);
    if (FAILED(row.hr)) {
      IID iid = GUID_NULL;
      EXPECT_EQ(TakeErrorDescription(&iid), row.description);
      EXPECT_EQ(iid, IidOf<IIviVirtualRange>());
      continue;
    }
    EXPECT_EQ(values[0], row.min);
    EXPECT_EQ(values[1], row.max);
    EXPECT_EQ(values[2], row.start);
  }
}

TEST_F(VirtualRangeTest, AVirtualNameMayHaveNoRangesOrSeveral) {
  LoadOk(
      "<IviConfigStore><DriverSession Name=\"S\"><VirtualName Name=\"Plain\" MapTo=\"Out1\"/>"
      "<VirtualName Name=\"CH\" MapTo=\"OUT\"><VirtualRange Min=\"1\" Max=\"2\" StartingPhysicalIndex=\"1\"/>"
      "<VirtualRange Min=\"5\" Max=\"6\" StartingPhysicalIndex=\"3\"/></VirtualName>"
      "<VirtualName Name=\"NoTarget\"/></DriverSession></IviConfigStore>");
  ComPtr<IIviVirtualNameCollection> names;
  ASSERT_EQ(Session(L"S")->get_VirtualNames(names.ReleaseAndGetAddressOf()), S_OK);
  const LONG expected_ranges[] = {0, 2, 0};
  for (LONG i = 1; i <= 3; ++i) {
    ComPtr<IIviVirtualName> name;
    ASSERT_EQ(ItemOf(names.Get(), i, &name), S_OK);
    ComPtr<IIviVirtualRangeCollection> ranges;
    ASSERT_EQ(name->get_VirtualRanges(ranges.ReleaseAndGetAddressOf()), S_OK);
    LONG count = -1;
    ASSERT_EQ(ranges->get_Count(&count), S_OK);
    EXPECT_EQ(count, expected_ranges[i - 1]);
  }
  ComPtr<IIviVirtualName> no_target;
  ASSERT_EQ(ItemOf(names.Get(), L"NoTarget", &no_target), S_OK);
  BSTR map_to = nullptr;
  EXPECT_EQ(no_target->get_MapTo(&map_to), E_IVICONFIG_MISSING_VALUE);
  EXPECT_EQ(TakeErrorDescription(), L"VirtualName \"NoTarget\" has no MapTo value in the configuration store.");
}

}  // namespace
