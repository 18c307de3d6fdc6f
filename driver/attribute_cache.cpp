#include "driver/attribute_cache.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The value times 10^14, rounded to a whole number (halves to even). False
// when the product is not finite or already beyond the integers a double holds
// exactly, where the product no longer shows the 14th decimal place.
bool ScaledToFourteenPlaces(double value, double* scaled) {
  constexpr double kScale = 1e14;
  constexpr double kExactIntegers = 4503599627370496.0;  // 2^52
  const double product = value * kScale;
  if (!std::isfinite(product) || std::fabs(product) >= kExactIntegers) return false;
  *scaled = std::nearbyint(product);
  return true;
}

// Room for the largest double in fixed notation with 14 decimal places.
constexpr size_t kRoundedTextSize = 330;

// The value rounded to 14 decimal places as exact decimal text: correct for
// every finite magnitude, where scaling by 10^14 loses the places.
std::string_view RoundedText(double value, char (&text)[kRoundedTextSize]) {
  const std::to_chars_result r = std::to_chars(text, text + kRoundedTextSize, value, std::chars_format::fixed, 14);
  return std::string_view(text, static_cast<size_t>(r.ptr - text));
}

}  // namespace

bool EqualToFourteenPlaces(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return a == b;
  double scaled_a = 0;
  double scaled_b = 0;
  // Compared as the scaled whole numbers, which is exact.
  if (ScaledToFourteenPlaces(a, &scaled_a) && ScaledToFourteenPlaces(b, &scaled_b)) return scaled_a == scaled_b;
  // At least one of them is too large to scale (above about 45): its decimal
  // text decides, so a sign of zero never differs here.
  char text_a[kRoundedTextSize];
  char text_b[kRoundedTextSize];
  return RoundedText(a, text_a) == RoundedText(b, text_b);
}

ICacheEntry* CAttributeCache::Find(std::wstring_view key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second.get();
}

void CAttributeCache::InvalidateAll() {
  for (auto& [key, entry] : entries_) entry->Invalidate();
}
