// Loading a large registry hive: every registry read loads its hive file
// anew, so this is the cost each read, and each Initialize, pays.
// peak_rss_MiB counts the whole process: run one benchmark per process.
#include <benchmark/benchmark.h>

#include <string>

#include "peak_rss.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "temp_registry_support.h"

namespace {

// One key of `count` values and one of `count` subkeys, in the hive text form.
std::string LargeHiveText(int count) {
  std::string text = "vqregistry 1\nK Values\n";
  for (int i = 0; i < count; ++i) text += "V Value" + std::to_string(i) + "=data" + std::to_string(i) + "\n";
  text += "K Subkeys\n";
  for (int i = 0; i < count; ++i) text += "K Subkeys\\Key" + std::to_string(i) + "\n";
  return text;
}

void BM_Registry_LoadLargeHive(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const ScopedRegistryRoot root;
  const std::string text = LargeHiveText(count);
  root.WriteHiveText("machine.reg", text);
  const std::wstring last = std::to_wstring(count - 1);
  std::wstring value;
  for (auto _ : state) {
    if (RegistryGetString(RegistryHive::LocalMachine, L"values", L"VALUE" + last, &value) != S_OK ||
        RegistryKeyExists(RegistryHive::LocalMachine, L"Subkeys\\Key" + last) != S_OK) {
      state.SkipWithError("the hive does not read back");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Registry_LoadLargeHive)->Arg(5000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The costliest hive the size bound admits: one key of as many short values
// as fit, each a node of its own.
void BM_Registry_LoadLargestHive(benchmark::State& state) {
  const ScopedRegistryRoot root;
  std::string text = "vqregistry 1\nK A\n";
  for (int i = 0;; ++i) {
    const std::string line = "V " + std::to_string(i) + "=\n";
    if (text.size() + line.size() > kRegistryMaxHiveBytes) break;
    text += line;
  }
  root.WriteHiveText("machine.reg", text);
  std::wstring value;
  for (auto _ : state) {
    if (RegistryGetString(RegistryHive::LocalMachine, L"A", L"0", &value) != S_OK) {
      state.SkipWithError("the hive does not read back");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  CountPeakRss(state, text.size());
}
BENCHMARK(BM_Registry_LoadLargestHive)->Unit(benchmark::kMillisecond);

// The costliest hives of deep keys the bounds admit: as many lines as fit of
// a key path of the most levels, each under a first name of its own, so that
// every level of every line is a key of its own. With names of one character
// the hive holds the most keys; with the longest names, the longest paths.
void BM_Registry_LoadDeepestHive(benchmark::State& state) {
  const ScopedRegistryRoot root;
  const std::string name(static_cast<size_t>(state.range(0)), 'a');
  std::string rest;
  for (size_t level = 1; level < kRegistryMaxKeyDepth; ++level) rest.append("\\").append(name);
  std::string text = "vqregistry 1\n";
  for (int i = 0;; ++i) {
    const std::string line = "K " + std::to_string(i) + rest + "\n";
    if (text.size() + line.size() > kRegistryMaxHiveBytes) break;
    text += line;
  }
  root.WriteHiveText("machine.reg", text);
  const std::wstring last = NarrowToWide("0" + rest);
  for (auto _ : state) {
    if (RegistryKeyExists(RegistryHive::LocalMachine, last) != S_OK) {
      state.SkipWithError("the hive does not read back");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  CountPeakRss(state, text.size());
}
BENCHMARK(BM_Registry_LoadDeepestHive)->Arg(1)->Arg(static_cast<int64_t>(kRegistryMaxKeyNameChars))->Unit(benchmark::kMillisecond);

}  // namespace
