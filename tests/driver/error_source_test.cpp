#include <gtest/gtest.h>

#include "temp_registry_support.h"
#include "quobel_test_support.h"

namespace {

// The source of the driver's errors is whatever ProgID the registry holds for
// the class at the time; an unregistered class names none.
TEST(ErrorSource, IsTheRegisteredProgIdOrNone) {
  ComPtr<Quobel> q = NewQuobel();
  VARIANT_BOOL cache = VARIANT_FALSE;
  ASSERT_TRUE(FAILED(static_cast<IIviDriverOperation*>(q.Get())->get_Cache(&cache)));  // not initialised
  EXPECT_EQ(TakeThreadError().source, L"Quobel.Quobel.1");
  {
    const ScopedRegistryRoot empty_registry;
    ASSERT_TRUE(FAILED(static_cast<IIviDriverOperation*>(q.Get())->get_Cache(&cache)));
    const ThreadError e = TakeThreadError();
    EXPECT_TRUE(e.present);
    EXPECT_EQ(e.source, L"");
  }
}

}  // namespace
