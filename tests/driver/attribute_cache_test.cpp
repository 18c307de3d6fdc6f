/*
 * Checks the attribute cache's typed entries, one per exact key. A new entry starts invalid and
 * SetValue makes it valid. Invalidate hides the value without erasing it, and SetValid brings it
 * back. GetOrCreate returns the same entry for a repeated key and throws an E_UNEXPECTED
 * HResultError when the key already holds another type. Find only looks entries up, optionally by
 * type. InvalidateAll marks every entry invalid, and Clear empties the cache so a key may start
 * again with any type. A table pins how double entries compare through EqualToFourteenPlaces.
 */
#include "driver/attribute_cache.h"

#include <gtest/gtest.h>

#include <limits>

#include "quobel_enums.h"

namespace {

// Infinity and quiet NaN feed the comparison rows below: infinity matches itself, while NaN
// matches nothing, not even NaN.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(AttributeCache, FreshEntryIsInvalidUntilSetAndInvalidationHidesTheValue) {
  CAttributeCache cache;
  CCacheEntry<double>& level = cache.GetOrCreate<double>(L"IQuobel.LevelA");
  double value = -1;
  // A failed read leaves the out value untouched, which is why the -1 written beforehand is still
  // there afterwards.
  EXPECT_FALSE(level.TryGetValue(&value));
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(level.IsSameValue(0.0));  // invalid, though the stored value is 0

  level.SetValue(2.5);
  EXPECT_TRUE(level.TryGetValue(&value));
  EXPECT_EQ(value, 2.5);
  EXPECT_TRUE(level.IsSameValue(2.5));

  level.Invalidate();
  value = -1;
  EXPECT_FALSE(level.TryGetValue(&value));
  EXPECT_EQ(value, -1);
  // IsSameValue is false for any invalid entry, even when the candidate equals the value the entry
  // still holds.
  EXPECT_FALSE(level.IsSameValue(2.5));
  level.SetValid();  // the value survived invalidation
  EXPECT_TRUE(level.TryGetValue(&value));
  EXPECT_EQ(value, 2.5);
}

TEST(AttributeCache, GetOrCreateReturnsTheSameEntryForTheSameKey) {
  CAttributeCache cache;
  auto& mode = cache.GetOrCreate<QuobelModeEnum>(L"IQuobel.OperatingMode");
  mode.SetValue(QuobelModeConstantVoltage);
  auto& again = cache.GetOrCreate<QuobelModeEnum>(L"IQuobel.OperatingMode");
  // The same key with the same type yields the very same object, so a write through one reference
  // shows through the other.
  EXPECT_EQ(&again, &mode);
  QuobelModeEnum value = QuobelModeConstantCurrent;
  EXPECT_TRUE(again.TryGetValue(&value));
  EXPECT_EQ(value, QuobelModeConstantVoltage);
  // Keys compare exactly.
  EXPECT_NE(static_cast<ICacheEntry*>(&cache.GetOrCreate<QuobelModeEnum>(L"iquobel.operatingmode")),
            static_cast<ICacheEntry*>(&mode));
  // The key that differs only in case made a second entry, hence a size of two and not one.
  EXPECT_EQ(cache.Size(), 2u);
}

TEST(AttributeCache, FindNeverCreates) {
  CAttributeCache cache;
  EXPECT_EQ(cache.Find(L"IQuobel.LevelA"), nullptr);
  EXPECT_EQ(cache.Size(), 0u);
  auto& entry = cache.GetOrCreate<double>(L"IQuobel.LevelA");
  EXPECT_EQ(cache.Find(L"IQuobel.LevelA"), &entry);
  EXPECT_EQ(cache.Find<double>(L"IQuobel.LevelA"), &entry);
  // Only the exact full key matches: a suffix of a stored key, or an empty key, finds nothing.
  EXPECT_EQ(cache.Find(L"LevelA"), nullptr);
  EXPECT_EQ(cache.Find(L""), nullptr);
}

TEST(AttributeCache, AKeyIsNeverReadAsAnotherType) {
  CAttributeCache cache;
  auto& enabled = cache.GetOrCreate<SHORT>(L"IQuobel.InputEnabled");
  enabled.SetValue(VARIANT_TRUE);

  // A typed Find whose type differs from the stored one returns null instead of the entry, for
  // bool as much as for double.
  EXPECT_EQ(cache.Find<double>(L"IQuobel.InputEnabled"), nullptr);
  EXPECT_EQ(cache.Find<bool>(L"IQuobel.InputEnabled"), nullptr);
  EXPECT_EQ(cache.Find<SHORT>(L"IQuobel.InputEnabled"), &enabled);
  try {
    // GetOrCreate with a clashing type throws instead of returning a reference; reaching the next
    // line would mean the clash went unnoticed.
    cache.GetOrCreate<double>(L"IQuobel.InputEnabled");
    ADD_FAILURE() << "a type clash was not refused";
  } catch (const HResultError& error) {
    EXPECT_EQ(error.Result(), E_UNEXPECTED);
  }
  // The refused lookup left the entry as it was.
  ICacheEntry* entry = cache.Find(L"IQuobel.InputEnabled");
  ASSERT_EQ(entry, &enabled);
  // ValueType reports the type the key was first created with, here SHORT.
  EXPECT_EQ(entry->ValueType(), typeid(SHORT));
  SHORT value = 0;
  EXPECT_TRUE(enabled.TryGetValue(&value));
  EXPECT_EQ(value, VARIANT_TRUE);
}

TEST(AttributeCache, InvalidateAllAndClear) {
  CAttributeCache cache;
  cache.GetOrCreate<double>(L"IQuobel.LevelA").SetValue(1.0);
  cache.GetOrCreate<QuobelRangeEnum>(L"IQuobel.OperatingRange").SetValue(QuobelRangeLow);
  cache.GetOrCreate<int>(L"QuobelModeEnum").SetValue(3);
  cache.InvalidateAll();
  // InvalidateAll keeps entries of every type: each key is still found, but none is valid any
  // longer.
  for (const wchar_t* key : {L"IQuobel.LevelA", L"IQuobel.OperatingRange", L"QuobelModeEnum"}) {
    SCOPED_TRACE(testing::Message() << key);
    ASSERT_NE(cache.Find(key), nullptr);
    EXPECT_FALSE(cache.Find(key)->IsValid());
  }
  cache.Clear();
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_EQ(cache.Find(L"IQuobel.LevelA"), nullptr);
  // After clearing, a key may start over with any type.
  EXPECT_FALSE(cache.GetOrCreate<bool>(L"IQuobel.LevelA").IsValid());
}

// Each row holds a stored value, a candidate and whether they count as equal, with line naming the
// row in the trace. For example, 1.0 and 1.00000000000001 differ in the 14th place and so are not
// the same, while 1.000000000000004 differs only in the 15th and so matches 1.0.
TEST(AttributeCache, DoublesCompareToFourteenDecimalPlaces) {
  const struct {
    int line;
    double stored, candidate;
    bool same;
  } rows[] = {
      {__LINE__, 0.3, 0.1 + 0.2, true},
      {__LINE__, 1.0, 1.00000000000001, false},
      {__LINE__, 1.0, 1.000000000000004, true},
      {__LINE__, -2.5, -2.5000000000000004, true},
      {__LINE__, 0.0, -0.0, true},
      {__LINE__, 0.0, 4e-15, true},
      {__LINE__, 0.0, 6e-15, false},
      {__LINE__, 12.34, 12.340000000000001, true},
      // Above about 45, where scaling by 10^14 no longer shows the 14th place:
      // 50 + 1 ulp and 50 + 2 ulps both round to 50.00000000000001.
      {__LINE__, 50.000000000000007, 50.000000000000014, true},
      {__LINE__, -50.000000000000007, -50.000000000000014, true},
      {__LINE__, 50.0, 50.000000000000007, false},
      {__LINE__, 45.0, 50.000000000000007, false},
      {__LINE__, 100.0, 100.00000000000001, false},
      {__LINE__, 1e15, 1e15 + 0.125, false},
      {__LINE__, 1e300, 1e300, true},
      {__LINE__, 1e300, 1.0000000000000001e300, true},  // the same double
      {__LINE__, 1e300, 1.0000000000000002e300, false},
      {__LINE__, kInfinity, kInfinity, true},
      {__LINE__, kNaN, kNaN, false},
  };
  // Every row is checked both through a new entry's IsSameValue and through EqualToFourteenPlaces
  // directly, so the two must agree on every case.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    CCacheEntry<double> entry;
    entry.SetValue(row.stored);
    EXPECT_EQ(entry.IsSameValue(row.candidate), row.same);
    EXPECT_EQ(EqualToFourteenPlaces(row.candidate, row.stored), row.same);
  }
}

}  // namespace
