/*
 * Times reading and writing whole snapshots, with simdjson's DOM parse beside them, on a generated
 * document and on a very deep one. Each fixture holds the same snapshot as records and as bytes.
 * The benchmarks take a function instead of a fixture, so the data is built at first use, outside
 * the timed loop, and then shared.
 */
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bench/support/ComparisonKernel.h"
#include "bench/support/GeneratedSnapshot.h"
#include "exchange/Snapshot.h"
#include "exchange/SnapshotBuilder.h"

namespace {

using skiffwise::Snapshot;

const skiffwise::DateTime kGenerated{std::chrono::seconds{1741944413}};

// 255 levels of nodes: 512 containers, the deepest document that reads.
Snapshot deepSnapshot() {
  skiffwise::SnapshotBuilder builder(kGenerated);
  // Nothing is closed between the opens, so each node lies inside the one before. A node adds an
  // object and its children array: 255 * 2 = 510, and the document's object and roots array make
  // 512.
  for (int depth = 0; depth < 255; ++depth) {
    builder.open("Level " + std::to_string(depth), "/Volumes/Archive/" + std::to_string(depth));
  }
  return builder.build();
}

void countBytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.SetLabel(std::to_string(size) + " bytes");
}

struct Fixture {
  Snapshot snapshot;
  std::string bytes;
};

// The generated host snapshot that the menu request benchmarks read, as records.
const Fixture& realistic() {
  static const Fixture fixture = [] {
    std::string bytes = skiffwise::bench::generatedSnapshot(2000);
    Snapshot snapshot = std::get<Snapshot>(skiffwise::readSnapshot(bytes));
    return Fixture{std::move(snapshot), std::move(bytes)};
  }();
  return fixture;
}

const Fixture& deep() {
  static const Fixture fixture = [] {
    Snapshot snapshot = deepSnapshot();
    // Here the bytes are written from the records, the reverse of realistic().
    std::string bytes = *skiffwise::writeSnapshot(snapshot);
    return Fixture{std::move(snapshot), std::move(bytes)};
  }();
  return fixture;
}

// It shares its name with the function it times, so the call inside must keep its skiffwise::
// prefix.
void readSnapshot(benchmark::State& state, const Fixture& (*fixture)()) {
  const std::string& bytes = fixture().bytes;
  for ([[maybe_unused]] auto _ : state) {
    auto result = skiffwise::readSnapshot(bytes);
    if (!std::holds_alternative<Snapshot>(result)) {
      state.SkipWithError("the snapshot does not read");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  countBytes(state, bytes.size());
}

void simdjsonParse(benchmark::State& state, const Fixture& (*fixture)()) {
  const simdjson::padded_string padded(fixture().bytes);
  // This must precede the first parse, when the parser allocates its state for the kernel then
  // active.
  skiffwise::bench::useComparisonKernel();
  simdjson::dom::parser parser;
  for ([[maybe_unused]] auto _ : state) {
    auto element = parser.parse(padded);
    if (element.error() != simdjson::SUCCESS) {
      state.SkipWithError(simdjson::error_message(element.error()));
      break;
    }
    benchmark::DoNotOptimize(element);
  }
  // size() leaves out the padding, so the rate counts document bytes alone.
  countBytes(state, padded.size());
}

void writeSnapshot(benchmark::State& state, const Fixture& (*fixture)()) {
  const Fixture& f = fixture();
  for ([[maybe_unused]] auto _ : state) {
    auto bytes = skiffwise::writeSnapshot(f.snapshot);
    benchmark::DoNotOptimize(bytes);
  }
  countBytes(state, f.bytes.size());
}

BENCHMARK_CAPTURE(writeSnapshot, realistic, realistic);
BENCHMARK_CAPTURE(readSnapshot, deep, deep);
BENCHMARK_CAPTURE(simdjsonParse, deep, deep);
BENCHMARK_CAPTURE(writeSnapshot, deep, deep);

}  // namespace
