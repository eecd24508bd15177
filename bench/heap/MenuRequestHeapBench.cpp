#include <benchmark/benchmark.h>

#include "bench/support/GeneratedSnapshot.h"
#include "bench/support/SnapshotHome.h"
#include "extension/FinderSyncExtension.h"
#include "platform/counting/CountingPlatform.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/AllocationCounter.h"

namespace skiffwise::bench {
namespace {

// The most the heap holds during one whole menu request, from reading the
// file to the returned menu, per byte of the snapshot file. Arguments: the
// count of nodes, the shape (0 escape-heavy, 1 mostly ASCII) and the
// platform (0 counting, 1 the recording stand-in).
void BM_MenuRequestHeapPeak(benchmark::State& state) {
  if (!allocation::seesTheCAllocator()) return state.SkipWithError("malloc is not counted here");
  const std::string& document =
      generatedSnapshot(static_cast<std::size_t>(state.range(0)),
                        state.range(1) == 0 ? Shape::escapeHeavy : Shape::mostlyAscii);
  SnapshotHome home(document);
  CountingPlatform counting(home.platform);
  PosixFileSystem files;
  SkiffwiseSyncExtension extension(state.range(2) == 0 ? static_cast<Platform&>(counting) : home.platform,
                                   files, files);
  std::size_t peak = 0;
  for ([[maybe_unused]] auto _ : state) {
    allocation::resetHeapPeak();
    const std::size_t before = allocation::heapInUse();
    auto menu = extension.menu(0);
    if (!menu) return state.SkipWithError("no menu");
    peak = std::max(peak, allocation::heapPeakSinceReset() - before);
  }
  state.counters["file_bytes"] = static_cast<double>(document.size());
  state.counters["heap_peak_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(document.size());
}

BENCHMARK(BM_MenuRequestHeapPeak)
    ->ArgNames({"nodes", "ascii", "recorded"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skiffwise::bench
