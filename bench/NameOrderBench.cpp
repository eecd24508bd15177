// Ordering a wide folder's subfolders as publish --tree does, against a sort
// of the same names by their bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "host/NameOrder.h"

namespace {

constexpr std::size_t kNames = 50'000;

// Names as folders of several languages bear them, most of them ASCII, with
// numbers in some and capitals of several scripts.
std::vector<std::string> folderNames() {
  const std::array<const char*, 12> stems = {"Invoices", "project ", "Archive", "Photos 20",
                                             "Ștefan",   "Việt Nam", "Ελλάδα",  "ΆΓΟΡΑ",
                                             "Проєкт ",  "Ґанок",    "Straße",  "report-v"};
  std::vector<std::string> names;
  names.reserve(kNames);
  for (std::size_t i = 0; i < kNames; ++i) {
    names.push_back(std::string(stems[i % stems.size()]) + std::to_string((i * 7919) % 100'003));
  }
  return names;
}

template <typename Less>
void sortNames(benchmark::State& state, Less less) {
  const auto names = folderNames();
  for (auto _ : state) {
    state.PauseTiming();
    auto sorted = names;
    state.ResumeTiming();
    std::sort(sorted.begin(), sorted.end(), less);
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(names.size()));
}

void BM_SortNamesInNameOrder(benchmark::State& state) {
  sortNames(state, [](const std::string& a, const std::string& b) { return skiffwise::comesBefore(a, b); });
}

void BM_SortNamesByBytes(benchmark::State& state) {
  sortNames(state, [](const std::string& a, const std::string& b) { return a < b; });
}

}  // namespace

BENCHMARK(BM_SortNamesInNameOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNamesByBytes)->Unit(benchmark::kMillisecond);
