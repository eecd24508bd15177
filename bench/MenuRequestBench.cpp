#include <benchmark/benchmark.h>

#include "bench/support/SnapshotArguments.h"
#include "bench/support/SnapshotHome.h"
#include "exchange/Snapshot.h"
#include "extension/FinderSyncExtension.h"
#include "platform/counting/CountingPlatform.h"
#include "platform/posix/PosixFileSystem.h"

namespace skiffwise::bench {
namespace {

void countBytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.counters["file_bytes"] = static_cast<double>(size);
}

// The whole request as Finder makes it: read the file, decode, fill the
// table, build the menu and free it all. A third argument of 0 builds it
// with a platform that only counts, the extension's own cost; 1 with the
// stand-in recording every item, as tests and the stand-in Finder see it.
void BM_MenuRequest(benchmark::State& state) {
  const std::string& document = documentFor(state);
  SnapshotHome home(document);
  CountingPlatform counting(home.platform);
  PosixFileSystem files;
  SkiffwiseSyncExtension extension(state.range(2) == 0 ? static_cast<Platform&>(counting) : home.platform,
                                   files, files);
  if (!extension.menu(0)) return state.SkipWithError("no menu");
  for (auto _ : state) {
    auto menu = extension.menu(0);
    benchmark::DoNotOptimize(menu.get());
  }
  countBytes(state, document.size());
}

BENCHMARK(BM_MenuRequest)
    ->ArgNames({"nodes", "ascii", "recorded"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skiffwise::bench
