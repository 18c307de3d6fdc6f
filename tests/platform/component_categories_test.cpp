/*
 * Tests the standard component categories manager and the merged subkey listing it depends on.
 * Each fixture test writes "Implemented Categories" or "Required Categories" subkeys under class
 * keys with Mark. List then creates the manager, enumerates the matching classes in batches and
 * sorts the result, so expectations can be written as sorted vectors. SetUp and TearDown bracket
 * each test with COM initialisation, and the test on an empty registry relies on root_ starting
 * with no keys.
 */
#include "platform/component_categories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "temp_registry_support.h"

namespace {

// The two category GUIDs differ only in Data1.
constexpr CATID kWanted = {0xA0000001, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CATID kOther = {0xA0000002, 0x0001, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};

// Only Data1 differs between these classes, so sorting by Data1 orders them by n; for example,
// ClassNumber(4).Data1 is 0xB0000004.
CLSID ClassNumber(uint32_t n) { return {0xB0000000 + n, 0x0002, 0x0002, {8, 7, 6, 5, 4, 3, 2, 1}}; }

// ClassesRoot paths start at "CLSID", while either hive keeps class keys under
// "Software\\Classes\\", as the ClassesRoot view expects.
std::wstring ClassKey(RegistryHive hive, const CLSID& clsid) {
  return std::wstring(hive == RegistryHive::ClassesRoot ? L"" : L"Software\\Classes\\") + L"CLSID\\" +
         FormatGuid(clsid);
}

class CategoryManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }

  // The category becomes the name of a subkey of "<class>\\<kind>", and an empty default value is
  // written to that subkey.
  static void Mark(RegistryHive hive, const CLSID& clsid, const wchar_t* kind, const CATID& category) {
    ASSERT_EQ(RegistrySetString(hive, ClassKey(hive, clsid) + L"\\" + kind + L"\\" + FormatGuid(category), L"", L""),
              S_OK);
  }

  // The classes listed for `implemented`, fetched in batches of `batch`.
  static std::vector<CLSID> List(std::vector<CATID> implemented, ULONG required_count,
                                 std::vector<CATID> required, ULONG batch) {
    ComPtr<ICatInformation> manager;
    EXPECT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IidOf<ICatInformation>(),
                               reinterpret_cast<void**>(manager.ReleaseAndGetAddressOf())),
              S_OK);
    // Returning empty after a failed creation lets the caller's comparison fail instead of
    // dereferencing a null manager.
    if (!manager) return {};
    ComPtr<IEnumCLSID> classes;
    EXPECT_EQ(manager->EnumClassesOfCategories(static_cast<ULONG>(implemented.size()), implemented.data(),
                                               required_count, required.data(), classes.ReleaseAndGetAddressOf()),
              S_OK);
    std::vector<CLSID> found;
    std::vector<CLSID> chunk(batch);
    // A null enumerator, left by a failed EnumClassesOfCategories, skips the loop. The cap of 100
    // rounds ends an enumerator that never returns a short batch.
    for (int round = 0; classes && round < 100; ++round) {
      ULONG fetched = 99;
      const HRESULT hr = classes->Next(batch, chunk.data(), &fetched);
      // S_OK means exactly a full batch. With three matches and batch 3, the first call returns 3
      // with S_OK and the second returns 0 with S_FALSE, so the loop must go on after a full
      // batch.
      EXPECT_EQ(hr, fetched == batch ? S_OK : S_FALSE);
      found.insert(found.end(), chunk.begin(), chunk.begin() + fetched);
      if (hr != S_OK) break;
    }
    // The enumeration order is not part of the contract, so results are sorted by Data1 before
    // they are compared.
    std::sort(found.begin(), found.end(), [](const CLSID& a, const CLSID& b) { return a.Data1 < b.Data1; });
    return found;
  }

  ScopedRegistryRoot root_;
};

TEST_F(CategoryManagerTest, ListsTheClassesOfBothHivesThatImplementTheCategory) {
  Mark(RegistryHive::CurrentUser, ClassNumber(1), L"Implemented Categories", kWanted);
  Mark(RegistryHive::LocalMachine, ClassNumber(2), L"Implemented Categories", kWanted);
  Mark(RegistryHive::LocalMachine, ClassNumber(3), L"Implemented Categories", kOther);
  Mark(RegistryHive::CurrentUser, ClassNumber(4), L"Implemented Categories", kWanted);
  Mark(RegistryHive::CurrentUser, ClassNumber(4), L"Implemented Categories", kOther);
  // A class that needs a category of its caller is left out unless the caller offers it.
  Mark(RegistryHive::CurrentUser, ClassNumber(5), L"Implemented Categories", kWanted);
  Mark(RegistryHive::CurrentUser, ClassNumber(5), L"Required Categories", kOther);
  // A key under CLSID whose name is not a GUID must be skipped, not listed or treated as an error.
  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, L"Software\\Classes\\CLSID\\not-a-guid\\Implemented "
                                                         L"Categories\\" + FormatGuid(kWanted),
                              L"", L""),
            S_OK);

  const std::vector<CLSID> plain = {ClassNumber(1), ClassNumber(2), ClassNumber(4)};
  // The batch sizes fall below, at and above the three expected classes.
  for (const ULONG batch : {1u, 2u, 3u, 64u}) {
    SCOPED_TRACE(batch);
    EXPECT_EQ(List({kWanted}, 0, {}, batch), plain);
  }
  const std::vector<CLSID> with_required = {ClassNumber(1), ClassNumber(2), ClassNumber(4), ClassNumber(5)};
  // Class 5 requires kOther, so it is listed only once the caller offers kOther as a required
  // category.
  EXPECT_EQ(List({kWanted}, 1, {kOther}, 64), with_required);
  // A required count of ULONG max with no array also lists class 5, so that count turns off the
  // required-category check.
  EXPECT_EQ(List({kWanted}, static_cast<ULONG>(-1), {}, 64), with_required);
  // With two implemented categories, only class 4 has both, so a class must implement every listed
  // category.
  EXPECT_EQ(List({kWanted, kOther}, 0, {}, 64), std::vector<CLSID>{ClassNumber(4)});
}

TEST_F(CategoryManagerTest, AnEmptyRegistryListsNothing) { EXPECT_TRUE(List({kWanted}, 0, {}, 64).empty()); }

// A user hive that is not a hive makes the listing fail with E_REGISTRY_CORRUPT and leaves the out
// pointer null.
TEST_F(CategoryManagerTest, ARegistryThatCannotBeReadFailsTheListing) {
  root_.WriteHiveText("user.reg", "not a hive");
  ComPtr<ICatInformation> manager;
  ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IidOf<ICatInformation>(),
                             reinterpret_cast<void**>(manager.ReleaseAndGetAddressOf())),
            S_OK);
  IEnumCLSID* classes = nullptr;
  EXPECT_EQ(manager->EnumClassesOfCategories(1, &kWanted, 0, nullptr, &classes), E_REGISTRY_CORRUPT);
  EXPECT_EQ(classes, nullptr);
}

TEST(RegistrySubkeys, ListsDirectSubkeysOnceAsWrittenWithTheUsersFirst) {
  ScopedRegistryRoot root;
  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, L"Software\\Classes\\K\\Alpha\\Deep", L"", L""), S_OK);
  ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser, L"Software\\Classes\\K\\beta", L"", L""), S_OK);
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"Software\\Classes\\K\\BETA", L"", L""), S_OK);
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"Software\\Classes\\K\\Gamma", L"", L""), S_OK);
  ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine, L"Software\\Classes\\KK\\Other", L"", L""), S_OK);
  std::vector<std::wstring> names;
  // The lookup of "k" matches K in any case but not KK. Alpha is listed once despite its subkey
  // Deep, and beta and BETA merge into one entry spelled as in the user hive.
  ASSERT_EQ(RegistryListSubkeys(RegistryHive::ClassesRoot, L"k", &names), S_OK);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha", L"beta", L"Gamma"}));
  // names is replaced, not appended to: after three names it now holds only the machine hive's
  // two.
  ASSERT_EQ(RegistryListSubkeys(RegistryHive::LocalMachine, L"Software\\Classes\\K", &names), S_OK);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"BETA", L"Gamma"}));
  // A missing key lists nothing and still succeeds.
  ASSERT_EQ(RegistryListSubkeys(RegistryHive::LocalMachine, L"Missing", &names), S_OK);
  EXPECT_TRUE(names.empty());
  // A trailing separator is refused, as it is for reads and writes.
  EXPECT_EQ(RegistryListSubkeys(RegistryHive::LocalMachine, L"A\\", &names), E_INVALIDARG);
}

}  // namespace
