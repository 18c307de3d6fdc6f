// Loading the largest stores the bounds admit, through the store component as
// the driver creates it: the most elements, the most attributes on every
// element, the most namespace declarations in force over every name, and the
// most virtual ranges in one session (read by Initialize).
// peak_rss_MiB is the process's high-water mark so far: run one benchmark per
// process (--benchmark_filter) to read it for that shape alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "driver/quobel.h"
#include "ivi_config_store.h"
#include "peak_rss.h"
#include "platform/com_runtime.h"
#include "platform/text_encoding.h"
#include "registered_modules.h"
#include "store_shapes.h"
#include "temp_registry_support.h"

namespace {

constexpr size_t kBytes = kIviMaxStoreFileBytes;
constexpr size_t kRoomForRoot = 200;

// Every element but the root carries seven attributes, which still fits the
// byte bound at the element bound.
std::string MostElements() { return StoreOfElements(kIviMaxStoreElements, 7); }

// As many elements of the most attributes as the byte bound holds.
std::string MostAttributes() {
  const size_t element = StoreOfElements(2, kIviMaxStoreElementAttributes).size() -
                         StoreOfElements(1, kIviMaxStoreElementAttributes).size();
  return StoreOfElements((kBytes - kRoomForRoot) / element, kIviMaxStoreElementAttributes);
}

// The most namespace declarations, all in force over as many elements of the
// most attributes as the byte bound holds, each name in a prefix declared
// nowhere: every lookup passes every declaration, and the parser reports it
// (a namespace error does not end the parse). That costs more than a prefix
// found last.
std::string MostNamespaces() {
  constexpr size_t kLevels = 2, kDeclarations = kIviMaxStoreNamespaceDeclarations / kLevels;
  constexpr size_t kAttributes = kIviMaxStoreElementAttributes;
  const size_t frame = StoreOfNamespaces(kLevels, kDeclarations, 0, kAttributes, "z").size();
  const size_t child = StoreOfNamespaces(kLevels, kDeclarations, 1, kAttributes, "z").size() - frame;
  const size_t children = std::min((kBytes - frame) / child, size_t{kIviMaxStoreElements} - kLevels - 1);
  return StoreOfNamespaces(kLevels, kDeclarations, children, kAttributes, "z");
}

// As many ranges as the byte bound holds (fewer than the element bound).
std::string MostRanges() {
  const size_t range = StoreOfRanges(1).size() - StoreOfRanges(0).size();
  return StoreOfRanges((kBytes - kRoomForRoot) / range);
}

// The store component registered in a private registry, and the store file
// that VQ_IVI_CONFIG_STORE names.
struct StoreFile {
  explicit StoreFile(const std::string& text) {
    std::ofstream(folder.Folder() + "/store.xml", std::ios::binary) << text;
  }
  CRegisteredModules modules{CRegisteredModules::Modules::kVisaComAndStore};
  ScopedFolderVariable folder{"vqstorebench", kIviConfigStoreVariable, "store.xml"};
};

void BM_DeserializeStore(benchmark::State& state, std::string (*shape)()) {
  const std::string text = shape();
  if (text.size() > kBytes) return state.SkipWithError("the shape is larger than the byte bound");
  const StoreFile file(text);
  if (!file.modules.error().empty()) return state.SkipWithError(file.modules.error().c_str());
  ComPtr<IIviConfigStore> store;
  if (FAILED(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_INPROC_SERVER, IidOf<IIviConfigStore>(),
                              reinterpret_cast<void**>(store.ReleaseAndGetAddressOf())))) {
    return state.SkipWithError("no store component");
  }
  const CBstr location(NarrowToWide(file.folder.Folder() + "/store.xml"));
  for (auto _ : state) {
    if (store->Deserialize(location.Get()) != S_OK) return state.SkipWithError("Deserialize failed");
  }
  CountPeakRss(state, text.size());
}
BENCHMARK_CAPTURE(BM_DeserializeStore, most_elements, MostElements)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeserializeStore, most_attributes, MostAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeserializeStore, most_namespaces, MostNamespaces)->Unit(benchmark::kMillisecond);

// A whole Initialize of the session of the most ranges: the store is created
// and loaded, and every range is read.
void BM_InitializeMostRanges(benchmark::State& state) {
  const std::string text = MostRanges();
  const StoreFile file(text);
  if (!file.modules.error().empty()) return state.SkipWithError(file.modules.error().c_str());
  const CBstr resource(L"Ranges"), options(L"Simulate=true");
  for (auto _ : state) {
    Quobel* raw = nullptr;
    Quobel::CreateInstance(&raw);
    ComPtr<Quobel> load;
    load.Attach(raw);
    if (static_cast<IQuobel*>(raw)->Initialize(resource.Get(), 0, 0, options.Get()) != S_OK) {
      return state.SkipWithError("Initialize failed");
    }
  }
  CountPeakRss(state, text.size());
}
BENCHMARK(BM_InitializeMostRanges)->Unit(benchmark::kMillisecond);

}  // namespace
