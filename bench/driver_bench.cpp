// Per-call cost of the COM entry frame in simulation.
#include <benchmark/benchmark.h>

#include "driver/quobel.h"

namespace {

// The returned ComPtr owns the object made by CreateInstance, so each benchmark's object is
// released when its `load` leaves scope.
ComPtr<Quobel> SimulatedLoad() {
  Quobel* raw = nullptr;
  Quobel::CreateInstance(&raw);
  ComPtr<Quobel> load;
  load.Attach(raw);
  CBstr resource(L"x"), options(L"Simulate=true");
  // Initialize's result is not checked, so every benchmark here runs on whatever state this call
  // leaves.
  static_cast<IQuobel*>(raw)->Initialize(resource.Get(), 0, 0, options.Get());
  return load;
}

void BM_Sim_GetCachedProperty(benchmark::State& state) {
  ComPtr<Quobel> load = SimulatedLoad();
  IQuobel* driver = load.Get();
  driver->put_TransientFrequency(125.0);  // a valid cache entry
  double value = 0;
  for (auto _ : state) {
    driver->get_TransientFrequency(&value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_Sim_GetCachedProperty);

void BM_Sim_PutLevelA(benchmark::State& state) {
  ComPtr<Quobel> load = SimulatedLoad();
  IQuobel* driver = load.Get();
  double level = 1.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(driver->put_LevelA(level));
    // Toggling between 1.0 and 2.0 makes each put carry a different value from the previous one:
    // 1.0, 2.0, 1.0, and so on.
    level = level == 1.0 ? 2.0 : 1.0;
  }
}
BENCHMARK(BM_Sim_PutLevelA);

}  // namespace
