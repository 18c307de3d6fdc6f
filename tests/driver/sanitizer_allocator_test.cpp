// The driver tests run on the sanitizer's own operator new and delete, with
// its check that a block is freed by the form that made it. A program that
// replaces them, as driver_heap_tests does to count what they hold, loses that
// check in every test it holds; so this program must replace neither.
#include <gtest/gtest.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The block passes through a volatile pointer, so that the compiler cannot
// see the mismatch and refuse to build it.
void FreeAnArrayWithThePlainDelete() {
  int* volatile block = new int[4];
  delete block;
}
#endif

TEST(SanitizerAllocatorTest, AnArrayFreedByThePlainDeleteIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(FreeAnArrayWithThePlainDelete(), "alloc-dealloc-mismatch");
#else
  GTEST_SKIP() << "the check is AddressSanitizer's";
#endif
}

}  // namespace
