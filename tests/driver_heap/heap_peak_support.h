// Counts what operator new holds in this test program, and the most it held
// since a CHeapPeak began, so a test can bound what one call costs in memory.
// Only operator new and delete are counted: malloc (BSTRs, error information)
// is not.
#pragma once

#include <cstddef>

class CHeapPeak {
 public:
  // Starts measuring from what is held now.
  CHeapPeak();
  // The most held above the start since then, in bytes.
  size_t Growth() const;

 private:
  size_t start_;
};
