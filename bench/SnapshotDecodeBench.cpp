#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>
#include <utility>
#include <variant>

#include "bench/support/ComparisonKernel.h"
#include "bench/support/OnDemandRecords.h"
#include "bench/support/SnapshotArguments.h"
#include "exchange/Snapshot.h"
#include "exchange/StringBlock.h"

namespace skiffwise::bench {
namespace {

// Bytes a second, and the time a node takes.
void count(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.counters["file_bytes"] = static_cast<double>(size);
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Decoding in place consumes the bytes, so each decode starts with a copy
// of the document into the buffer that the snapshot takes over, and ends
// with freeing the snapshot.
void BM_DecodeSnapshot(benchmark::State& state) {
  const std::string& document = documentFor(state);
  for (auto _ : state) {
    auto snapshot = readSnapshot(document);
    benchmark::DoNotOptimize(&snapshot);
  }
  count(state, document.size());
}

// The decode alone, as the menu request makes it from the file's bytes:
// the copy that it consumes, and the freeing of the snapshot before, are
// not timed, as simdjson's parser is given its padded copy once.
void BM_DecodeSnapshotInPlace(benchmark::State& state) {
  const std::string& document = documentFor(state);
  std::variant<Snapshot, SnapshotRefusal> snapshot = readSnapshot(document);
  for (auto _ : state) {
    state.PauseTiming();
    snapshot = SnapshotRefusal(1, 1, "", nullptr, {}, {});
    ByteBuffer bytes = ByteBuffer::copyOf(document);
    state.ResumeTiming();
    snapshot = readSnapshot(std::move(bytes));
    benchmark::DoNotOptimize(&snapshot);
  }
  count(state, document.size());
}

// A parser kept from one parse to the next, as simdjson is meant to be used.
void BM_SimdjsonParse(benchmark::State& state) {
  const std::string& document = documentFor(state);
  const simdjson::padded_string padded(document);
  useComparisonKernel();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) return state.SkipWithError("simdjson refused");
    benchmark::DoNotOptimize(root);
  }
  count(state, document.size());
}

// The same records as the reader's, with the parser and the records'
// block kept from one fill to the next.
void BM_SimdjsonOnDemandRecords(benchmark::State& state) {
  const std::string& document = documentFor(state);
  OnDemandRecords records(document);
  for (auto _ : state) {
    if (!records.fill()) return state.SkipWithError("simdjson On-Demand refused");
    benchmark::DoNotOptimize(records.records().data());
  }
  if (records.records().size() != static_cast<std::size_t>(state.range(0)))
    state.SkipWithError("simdjson On-Demand filled another count of records");
  count(state, document.size());
}

void sizesAndShapes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"nodes", "ascii"})->ArgsProduct({{1000, 10000, 100000, 300000, 1000000}, {0, 1, 2}});
  benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DecodeSnapshot)->Apply(sizesAndShapes);
BENCHMARK(BM_DecodeSnapshotInPlace)->Apply(sizesAndShapes);
BENCHMARK(BM_SimdjsonParse)->Apply(sizesAndShapes);
BENCHMARK(BM_SimdjsonOnDemandRecords)->Apply(sizesAndShapes);

// Which kernels ran: a fallback is not simdjson's speed.
const bool kContext = [] {
  benchmark::AddCustomContext("reader_scan", json::kScanPath);
  benchmark::AddCustomContext("simdjson_dom_active", useComparisonKernel());
  benchmark::AddCustomContext("simdjson_builtin", SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION));
  benchmark::AddCustomContext("simdjson_ondemand", OnDemandRecords::implementation());
  return true;
}();

}  // namespace
}  // namespace skiffwise::bench
