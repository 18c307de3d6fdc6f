/*
 * Exercises the attribute cache of a Quobel driver initialized with Simulate=true, reading the
 * double entry kept for LevelA. The fixture builds and initializes one object per test. The tests
 * cover which paths find an entry, which operations empty the cache, that Close followed by a new
 * Initialize starts with an empty cache, and how the operation options answer once Initialize has
 * switched simulation on.
 */
#include <gtest/gtest.h>

#include "quobel_test_support.h"

namespace {

class DriverCacheTest : public ::testing::Test {
 public:
  void SetUp() override {
    q_ = NewQuobel();
    CBstr resource(L"x"), options(L"Simulate=true");
    // A fatal failure here stops the test body from running, so no test works on an object whose
    // Initialize failed.
    ASSERT_EQ(static_cast<IQuobel*>(q_.Get())->Initialize(resource.Get(), 0, 0, options.Get()), S_OK);
  }
  // Each call looks the entry up by its full member path; tests compare this pointer with what
  // FindCacheEntry returns.
  CCacheEntry<double>* LevelA() { return q_->GetCacheEntry<double>(L"IQuobel.LevelA"); }
  IIviDriverOperation* operation() { return q_.Get(); }
  ComPtr<Quobel> q_;
};

}  // namespace

TEST_F(DriverCacheTest, PathsFindExistingEntriesOnly) {
  // Before any value is set, the path finds no entry.
  EXPECT_EQ(q_->FindCacheEntry(L"IQuobel.LevelA"), nullptr);
  LevelA()->SetValue(2.5);
  EXPECT_EQ(q_->FindCacheEntry(L"IQuobel.LevelA"), LevelA());
  // A leading driver segment resolves to the same entry, while a bare member name and
  // channel-qualified paths find nothing.
  EXPECT_EQ(q_->FindCacheEntry(L"driver.IQuobel.LevelA"), LevelA());
  EXPECT_EQ(q_->FindCacheEntry(L"LevelA"), nullptr);
  EXPECT_EQ(q_->FindCacheEntry(L"Ch[0].IQuobel.LevelA"), nullptr);
  EXPECT_EQ(q_->FindCacheEntry(L"Ch.IQuobel.LevelA"), nullptr);
  ASSERT_EQ(static_cast<IQuobel*>(q_.Get())->Close(), S_OK);
  EXPECT_EQ(q_->FindCacheEntry(L"Driver.IQuobel.LevelA"), nullptr);  // no driver link after Close
}

TEST_F(DriverCacheTest, InvalidationByTheInherentOperations) {
  struct Row {
    const char* name;
    std::function<HRESULT(DriverCacheTest&)> invalidate;
  };
  const Row rows[] = {
      {"InvalidateAllAttributes", [](DriverCacheTest& t) { return t.operation()->InvalidateAllAttributes(); }},
      {"put_Cache(false)", [](DriverCacheTest& t) { return t.operation()->put_Cache(VARIANT_FALSE); }},
      {"Reset", [](DriverCacheTest& t) { return static_cast<IIviDriverUtility*>(t.q_.Get())->Reset(); }},
      {"Disable", [](DriverCacheTest& t) { return static_cast<IIviDriverUtility*>(t.q_.Get())->Disable(); }},
  };
  // Each row starts from a cached 1.0, and the trace names the operation, so a failure points at
  // the operation that left the value in place.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LevelA()->SetValue(1.0);
    ASSERT_EQ(r.invalidate(*this), S_OK);
    double value = 0;
    // Both TryGetValue and IsSameValue must see the entry as holding no value.
    EXPECT_FALSE(LevelA()->TryGetValue(&value));
    EXPECT_FALSE(LevelA()->IsSameValue(1.0));
  }
  LevelA()->SetValue(1.0);
  ASSERT_EQ(operation()->put_Cache(VARIANT_TRUE), S_OK);  // switching it on keeps entries
  EXPECT_TRUE(LevelA()->IsSameValue(1.0));
}

TEST_F(DriverCacheTest, CloseEmptiesTheCache) {
  LevelA()->SetValue(3.0);
  ASSERT_EQ(static_cast<IQuobel*>(q_.Get())->Close(), S_OK);
  CBstr resource(L"x"), options(L"Simulate=true");
  ASSERT_EQ(static_cast<IQuobel*>(q_.Get())->Initialize(resource.Get(), 0, 0, options.Get()), S_OK);
  double value = 0;
  // The value set before Close does not survive into the new session.
  EXPECT_FALSE(LevelA()->TryGetValue(&value));
}

TEST_F(DriverCacheTest, OptionsAfterInitialize) {
  // Simulation cannot be switched off when Initialize switched it on.
  EXPECT_EQ(operation()->put_Simulate(VARIANT_FALSE), MakeHResult(0x80047062));
  EXPECT_EQ(TakeThreadError().description, L"Quobel: The simulation state cannot be changed.");
  // InterchangeCheck refuses to be switched on and still reads back false, while RangeCheck can be
  // switched off.
  EXPECT_EQ(operation()->put_InterchangeCheck(VARIANT_TRUE), MakeHResult(0x80047013));
  VARIANT_BOOL v = VARIANT_TRUE;
  EXPECT_EQ(operation()->get_InterchangeCheck(&v), S_OK);
  EXPECT_EQ(v, VARIANT_FALSE);
  EXPECT_EQ(operation()->put_RangeCheck(VARIANT_FALSE), S_OK);
  EXPECT_EQ(operation()->get_RangeCheck(&v), S_OK);
  EXPECT_EQ(v, VARIANT_FALSE);
  CBstr record(L"old");
  EXPECT_EQ(operation()->GetNextCoercionRecord(&record), S_OK);
  // With no coercion records, the call succeeds and replaces the old text with an empty string.
  EXPECT_EQ(record.View(), L"");
}
