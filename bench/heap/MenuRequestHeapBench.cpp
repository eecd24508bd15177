#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "bench/heap/HeapCounter.h"
#include "bench/support/GeneratedSnapshot.h"
#include "exchange/ExchangeDirectory.h"
#include "extension/FinderSyncExtension.h"
#include "platform/standin/StandInPlatform.h"

namespace skiffwise::bench {
namespace {

// The most the heap holds during one whole menu request, from reading the
// file to the returned menu, per byte of the snapshot file.
void BM_MenuRequestHeapPeak(benchmark::State& state) {
  const std::string& document = generatedSnapshot(static_cast<std::size_t>(state.range(0)));
  std::string pattern = "/tmp/skiffwise-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return state.SkipWithError("mkdtemp failed");
  const std::filesystem::path home = pattern;
  std::filesystem::create_directories(exchangeDirectoryPath(home.string()));
  std::ofstream(exchangeDirectoryPath(home.string()) + "menu-snapshot.json", std::ios::binary) << document;

  StandInPlatform platform;
  platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
  platform.userDatabaseHome = home.string();
  SkiffwiseSyncExtension extension(platform);
  std::size_t peak = 0;
  for ([[maybe_unused]] auto _ : state) {
    resetHeapPeak();
    const std::size_t before = heapInUse();
    auto menu = extension.menu(0);
    if (!menu) return state.SkipWithError("no menu");
    peak = std::max(peak, heapPeakSinceReset() - before);
  }
  state.counters["file_bytes"] = static_cast<double>(document.size());
  state.counters["heap_peak_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(document.size());
  std::filesystem::remove_all(home);
}

BENCHMARK(BM_MenuRequestHeapPeak)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skiffwise::bench
