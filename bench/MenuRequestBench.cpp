#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "bench/support/GeneratedSnapshot.h"
#include "bench/support/SnapshotHome.h"
#include "exchange/Snapshot.h"
#include "extension/FinderSyncExtension.h"
#include "platform/posix/PosixFileSystem.h"

namespace skiffwise::bench {
namespace {

void countBytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.counters["file_bytes"] = static_cast<double>(size);
}

// The whole request as Finder makes it: read the file, decode, build the
// menu with the stand-in recording every item.
void BM_MenuRequest(benchmark::State& state) {
  const std::string& document = generatedSnapshot(static_cast<std::size_t>(state.range(0)));
  SnapshotHome home(document);
  PosixFileSystem files;
  SkiffwiseSyncExtension extension(home.platform, files);
  if (!extension.menu(0)) return state.SkipWithError("no menu");
  for (auto _ : state) {
    auto menu = extension.menu(0);
    benchmark::DoNotOptimize(menu.get());
  }
  countBytes(state, document.size());
}

void BM_DecodeSnapshot(benchmark::State& state) {
  const std::string& document = generatedSnapshot(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto snapshot = readSnapshot(document);
    benchmark::DoNotOptimize(&snapshot);
  }
  countBytes(state, document.size());
}

// A parser kept from one parse to the next, as simdjson is meant to be used.
void BM_SimdjsonParse(benchmark::State& state) {
  const std::string& document = generatedSnapshot(static_cast<std::size_t>(state.range(0)));
  const simdjson::padded_string padded(document);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) return state.SkipWithError("simdjson refused");
    benchmark::DoNotOptimize(root);
  }
  countBytes(state, document.size());
}

// A new parser per parse, as a request that keeps nothing would need.
void BM_SimdjsonParseFreshParser(benchmark::State& state) {
  const std::string& document = generatedSnapshot(static_cast<std::size_t>(state.range(0)));
  const simdjson::padded_string padded(document);
  for (auto _ : state) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) return state.SkipWithError("simdjson refused");
    benchmark::DoNotOptimize(root);
  }
  countBytes(state, document.size());
}

BENCHMARK(BM_MenuRequest)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSnapshot)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParseFreshParser)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skiffwise::bench
