// The printf engine against the bare C library and std::to_chars: one driver
// command, and a long list of reals.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "formattedio/formatted_io.h"

namespace {

// With `%.15g` the value prints as 0.123456789012345, all fifteen significant digits.
constexpr double kSlew = 0.123456789012345;
constexpr int kListLength = 100000;

void BM_FormatToString_Slew(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh wstring each round means the engine's output allocation is part of the measured
    // cost.
    std::wstring out;
    const HRESULT hr = CFormattedIo::FormatToString(&out, nullptr, L"SLEW %0.15lg", kSlew);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatToString_Slew);

void BM_Snprintf_Slew(benchmark::State& state) {
  for (auto _ : state) {
    // "SLEW 0.123456789012345" is 22 characters, which fits this stack buffer with no heap
    // allocation.
    char out[64];
    const int n = std::snprintf(out, sizeof out, "SLEW %.15g", kSlew);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Snprintf_Slew);

std::vector<double> ListValues() {
  // The fixed seed gives both list benchmarks the same values on every run.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  std::vector<double> values(kListLength);
  for (double& v : values) v = value(rng);
  return values;
}

void BM_Printf_RealList_100k(benchmark::State& state) {
  const std::vector<double> values = ListValues();
  std::wstring out;
  CFormattedIo::CCStringWriter writer(&out);
  for (auto _ : state) {
    out.clear();
    // The 100000 in the format is the element count and must stay equal to kListLength, or the
    // items-processed figure and the values read would disagree.
    const HRESULT hr = CFormattedIo::Printf(&writer, nullptr, L"%,100000lf", values.data());
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kListLength);
}
BENCHMARK(BM_Printf_RealList_100k)->Unit(benchmark::kMillisecond);

void BM_ToChars_RealList_100k(benchmark::State& state) {
  const std::vector<double> values = ListValues();
  std::string out;
  for (auto _ : state) {
    out.clear();
    // Fixed notation with six decimals for values within ±1000 needs at most 12 characters, far
    // below 400.
    char text[400];
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out.push_back(',');
      // A precision of 6 in fixed notation matches the six decimals `%lf` prints by default, so
      // both sides produce comparable text.
      const auto result = std::to_chars(text, text + sizeof text, values[i], std::chars_format::fixed, 6);
      out.append(text, result.ptr);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kListLength);
}
BENCHMARK(BM_ToChars_RealList_100k)->Unit(benchmark::kMillisecond);

}  // namespace
