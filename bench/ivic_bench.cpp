// Per-call cost of the C interface over the COM call it wraps: a cached model
// attribute read through vqQuobel_GetAttributeViReal64, in simulation. The
// driver's class is registered in a private registry for the run, since the
// C interface creates its object through COM.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/com_types.h"
#include "vqQuobel.h"

extern "C" HRESULT DllRegisterServer();

namespace {

// Registers the driver in a registry under a temporary folder for the life
// of the process.
class PrivateRegistration {
 public:
  PrivateRegistration() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq_ivic_bench.XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      root_ = pattern;
      setenv("VQ_REGISTRY_ROOT", root_.c_str(), 1);
      registered_ = DllRegisterServer() == S_OK;
    }
  }
  ~PrivateRegistration() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  bool Registered() const { return registered_; }

 private:
  std::string root_;
  bool registered_ = false;
};

bool EnsureRegistered() {
  static const PrivateRegistration registration;
  return registration.Registered();
}

void BM_IviC_GetAttributeViReal64_Cached(benchmark::State& state) {
  ViSession vi = 0;
  if (!EnsureRegistered() || vqQuobel_InitWithOptions("x", VI_FALSE, VI_FALSE, "Simulate=true", &vi) != 0) {
    state.SkipWithError("no simulated session");
    return;
  }
  vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_TRANSIENT_FREQUENCY, 125.0);  // a valid cache entry
  ViReal64 value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_TRANSIENT_FREQUENCY, &value));
    benchmark::DoNotOptimize(value);
  }
  vqQuobel_close(vi);
}
BENCHMARK(BM_IviC_GetAttributeViReal64_Cached);

}  // namespace
