#include <benchmark/benchmark.h>

#include "bench/heap/HeapCounter.h"
#include "bench/support/GeneratedSnapshot.h"
#include "bench/support/SnapshotHome.h"
#include "extension/FinderSyncExtension.h"
#include "platform/posix/PosixFileSystem.h"

namespace skiffwise::bench {
namespace {

// The most the heap holds during one whole menu request, from reading the
// file to the returned menu, per byte of the snapshot file.
void BM_MenuRequestHeapPeak(benchmark::State& state) {
  const std::string& document = generatedSnapshot(static_cast<std::size_t>(state.range(0)));
  SnapshotHome home(document);
  PosixFileSystem files;
  SkiffwiseSyncExtension extension(home.platform, files);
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
}

BENCHMARK(BM_MenuRequestHeapPeak)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skiffwise::bench
