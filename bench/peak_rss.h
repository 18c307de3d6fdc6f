// The process's memory high-water mark, as a benchmark counter. It counts
// everything the process has done so far: run one benchmark per process
// (--benchmark_filter) to read it for that benchmark alone.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>

// peak_rss_MiB, and file_bytes: the size of the file the benchmark loads.
inline void CountPeakRss(benchmark::State& state, size_t bytes) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
