// Virtual ranges: their bounds, and the ranges a client could not walk in a
// bounded loop with 32-bit indices.
#include <cstdint>
#include <string>

#include "config_store_support.h"

namespace {

using VirtualRangeTest = ConfigStoreTest;

// Each row loads one range and reads all three getters. All three must return the row's result, so
// a range that breaks any rule fails every getter, not only the one for the bad attribute.
TEST_F(VirtualRangeTest, BoundsAreReadOrTheRangeIsRefused) {
  struct Row {
    int line;
    std::string attributes;
    HRESULT hr;
    LONG min, max, start;
    std::wstring description;
  };
  const std::string max = std::to_string(INT32_MAX), min = std::to_string(INT32_MIN);
  // Worked bounds: a reversed range such as 3 to 1, or INT32_MAX to INT32_MIN, is read without
  // error. 1..10000 and -5..9994 each give exactly 10000 names and pass, while 1..10001 fails. The
  // last physical index is start + (max - min): 0..9999 from INT32_MAX - 9999 ends at INT32_MAX
  // and passes. Starting one higher, or 1..2 from INT32_MAX, ends at INT32_MAX + 1 and fails.
  // INT32_MIN..INT32_MAX gives 2^32 names, a count that does not fit in 32 bits.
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
    // Prefilled so a getter that succeeds without writing shows as 7.
    LONG values[3] = {7, 7, 7};
    const HRESULT results[] = {range->get_Min(&values[0]), range->get_Max(&values[1]),
                               range->get_StartingPhysicalIndex(&values[2])};
    for (const HRESULT hr : results) EXPECT_EQ(hr, row.hr);
    if (FAILED(row.hr)) {
      IID iid = GUID_NULL;
      EXPECT_EQ(TakeErrorDescription(&iid), row.description);
      // The error info names IIviVirtualRange for whichever getter failed last.
      EXPECT_EQ(iid, IidOf<IIviVirtualRange>());
      continue;
    }
    EXPECT_EQ(values[0], row.min);
    EXPECT_EQ(values[1], row.max);
    EXPECT_EQ(values[2], row.start);
  }
}

// Plain has no ranges, CH has two and NoTarget has neither ranges nor MapTo. The missing MapTo
// fails only its own getter; NoTarget is still listed and found.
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

// Ranges each under their own bound may together give more names than one
// session may have; the count is made before any name is, so even a store
// whose ranges would give millions is refused at once.
TEST_F(VirtualRangeTest, ASessionsVirtualNamesAreBoundedInTotal) {
  // Every generated range starts its physical indices at 0, which stays far below INT32_MAX for
  // these bounds.
  auto range = [](int min, int max) {
    return "<VirtualRange Min=\"" + std::to_string(min) + "\" Max=\"" + std::to_string(max) +
           "\" StartingPhysicalIndex=\"0\"/>";
  };
  auto ranged = [](const std::string& ranges) {
    return "<VirtualName Name=\"CH\" MapTo=\"OUT\">" + ranges + "</VirtualName>";
  };
  const std::string plain = "<VirtualName Name=\"P\" MapTo=\"Q\"/>";
  std::string thousand_full_ranges;
  // A thousand ranges of 10000 each would give ten million names, and the total check must refuse
  // them.
  for (int i = 0; i < 1000; ++i) thousand_full_ranges += range(1, 10000);
  std::string plain_names;
  // Each plain name counts as one, so this string is exactly the session limit.
  for (int i = 0; i < kIviMaxSessionVirtualNames; ++i) plain_names += plain;
  struct Row {
    int line;
    std::string names;
    HRESULT hr;
  };
  // Worked totals: 5000 + 5000 and 9999 + 1 reach the 10000 limit and pass. In the fourth row only
  // the 1..10000 range counts: 5..4 gives no names, 1..10001 and the malformed range are refused
  // by their own getters, so the total is 10000. 5000 + 5001, 10000 + 1 plain name, and 2 + 9999
  // spread over two names each exceed the limit, as do one plain name past the limit and the ten
  // million names.
  const Row rows[] = {
      {__LINE__, ranged(range(1, 5000) + range(5001, 10000)), S_OK},
      {__LINE__, ranged(range(1, 9999)) + plain, S_OK},
      {__LINE__, plain_names, S_OK},
      // Ranges that give no names, or that their own getters refuse, count nothing here.
      {__LINE__, ranged(range(1, 10000) + range(5, 4) + range(1, 10001) + "<VirtualRange Min=\"x\"/>"), S_OK},
      {__LINE__, ranged(range(1, 5000) + range(1, 5001)), E_IVICONFIG_INVALID_VALUE},
      {__LINE__, ranged(range(1, 10000)) + plain, E_IVICONFIG_INVALID_VALUE},
      {__LINE__, ranged(range(1, 2)) + ranged(range(1, 9999)), E_IVICONFIG_INVALID_VALUE},
      {__LINE__, plain_names + plain, E_IVICONFIG_INVALID_VALUE},
      {__LINE__, ranged(thousand_full_ranges), E_IVICONFIG_INVALID_VALUE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    LoadOk("<IviConfigStore><DriverSession Name=\"S\">" + row.names + "</DriverSession></IviConfigStore>");
    ComPtr<IIviVirtualNameCollection> names;
    // The session's get_VirtualNames itself fails, and it must leave names null, which the next
    // check confirms.
    EXPECT_EQ(Session(L"S")->get_VirtualNames(names.ReleaseAndGetAddressOf()), row.hr);
    EXPECT_EQ(static_cast<bool>(names), SUCCEEDED(row.hr));
    if (SUCCEEDED(row.hr)) continue;
    IID iid = GUID_NULL;
    EXPECT_EQ(TakeErrorDescription(&iid), L"DriverSession \"S\" gives more than 10000 virtual names.");
    // This failure is reported against IIviDriverSession, not the collection or a range.
    EXPECT_EQ(iid, IidOf<IIviDriverSession>());
  }
}

}  // namespace
