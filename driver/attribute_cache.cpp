#include "driver/attribute_cache.h"

#include <cmath>

namespace {

// The value times 10^14, rounded to a whole number (halves to even). False
// when the product is not finite or already beyond the integers a double holds
// exactly, where rounding would change nothing but the representation.
bool ScaledToFourteenPlaces(double value, double* scaled) {
  constexpr double kScale = 1e14;
  constexpr double kExactIntegers = 4503599627370496.0;  // 2^52
  const double product = value * kScale;
  if (!std::isfinite(product) || std::fabs(product) >= kExactIntegers) return false;
  *scaled = std::nearbyint(product);
  return true;
}

}  // namespace

bool EqualToFourteenPlaces(double a, double b) {
  double scaled_a = 0;
  double scaled_b = 0;
  // Compared as the scaled whole numbers, which is exact.
  if (ScaledToFourteenPlaces(a, &scaled_a) && ScaledToFourteenPlaces(b, &scaled_b)) return scaled_a == scaled_b;
  return a == b;
}

ICacheEntry* CAttributeCache::Find(std::wstring_view key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second.get();
}

void CAttributeCache::InvalidateAll() {
  for (auto& [key, entry] : entries_) entry->Invalidate();
}
