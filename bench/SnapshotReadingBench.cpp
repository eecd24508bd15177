#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "exchange/Snapshot.h"

namespace {

using skiffwise::Snapshot;
using skiffwise::SnapshotNode;

// Titles as hosts publish them: accents, CJK, emoji, and characters that
// must be escaped.
constexpr std::array<std::string_view, 8> kTitles = {
    "Invoices 2025", "Équipe “Nord”", "日本語の資料",       "Photos 📷",
    "Say \"hi\"",    "Tab\there",     "Back\\slash & more", "Ärchiv/Übersicht",
};

const skiffwise::DateTime kGenerated{std::chrono::seconds{1741944413}};

void grow(std::vector<SnapshotNode>& nodes, const std::string& parentPath, std::size_t count,
          std::span<const std::size_t> fanOuts, std::size_t& serial) {
  for (std::size_t i = 0; i < count; ++i) {
    SnapshotNode node;
    node.name = std::string(kTitles[serial % kTitles.size()]) + " " + std::to_string(serial);
    node.path = parentPath + "/" + node.name;
    ++serial;
    if (!fanOuts.empty()) grow(node.children, node.path, fanOuts.front(), fanOuts.subspan(1), serial);
    nodes.push_back(std::move(node));
  }
}

// Five roots, then fan-outs 3, 4, 2, 3, 4: 2,000 nodes on six levels.
Snapshot realisticSnapshot() {
  static constexpr std::array<std::size_t, 5> kFanOuts = {3, 4, 2, 3, 4};
  Snapshot snapshot{kGenerated, {}};
  std::size_t serial = 0;
  grow(snapshot.roots, "/Users/anna", 5, kFanOuts, serial);
  return snapshot;
}

// 255 levels of nodes: 512 containers, the deepest document that reads.
Snapshot deepSnapshot() {
  Snapshot snapshot{kGenerated, {}};
  std::vector<SnapshotNode>* level = &snapshot.roots;
  for (int depth = 0; depth < 255; ++depth) {
    level->push_back({"Level " + std::to_string(depth), "/Volumes/Archive/" + std::to_string(depth), {}});
    level = &level->back().children;
  }
  return snapshot;
}

void countBytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.SetLabel(std::to_string(size) + " bytes");
}

struct Fixture {
  Snapshot snapshot;
  std::string bytes;
};

const Fixture& realistic() {
  static const Fixture fixture = [] {
    Snapshot snapshot = realisticSnapshot();
    std::string bytes = *skiffwise::writeSnapshot(snapshot);
    return Fixture{std::move(snapshot), std::move(bytes)};
  }();
  return fixture;
}

const Fixture& deep() {
  static const Fixture fixture = [] {
    Snapshot snapshot = deepSnapshot();
    std::string bytes = *skiffwise::writeSnapshot(snapshot);
    return Fixture{std::move(snapshot), std::move(bytes)};
  }();
  return fixture;
}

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
  simdjson::dom::parser parser;
  for ([[maybe_unused]] auto _ : state) {
    auto element = parser.parse(padded);
    if (element.error() != simdjson::SUCCESS) {
      state.SkipWithError(simdjson::error_message(element.error()));
      break;
    }
    benchmark::DoNotOptimize(element);
  }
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

BENCHMARK_CAPTURE(readSnapshot, realistic, realistic);
BENCHMARK_CAPTURE(simdjsonParse, realistic, realistic);
BENCHMARK_CAPTURE(writeSnapshot, realistic, realistic);
BENCHMARK_CAPTURE(readSnapshot, deep, deep);
BENCHMARK_CAPTURE(simdjsonParse, deep, deep);
BENCHMARK_CAPTURE(writeSnapshot, deep, deep);

}  // namespace
