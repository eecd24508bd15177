#include "bench/support/GeneratedSnapshot.h"

#include <array>
#include <chrono>
#include <map>
#include <string_view>
#include <vector>

#include "exchange/Snapshot.h"

namespace skiffwise::bench {

namespace {

constexpr std::size_t kFanOut = 8;
constexpr std::array<std::string_view, 8> kTitles = {
    "Invoices", "Café Lumière",        "Clients", "年度報告",
    "Photos",   "The \"Big\" Project", "Archive", "Übersicht",
};

Snapshot generate(std::size_t count) {
  struct Flat {
    std::string name;
    std::string path;
    std::vector<std::size_t> children;
  };
  std::vector<Flat> flat;
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < count; ++i) {
    // Level by level: node i's parent is (i - kFanOut) / kFanOut among the
    // first kFanOut roots.
    const bool isRoot = i < kFanOut;
    const std::size_t parent = isRoot ? 0 : (i - kFanOut) / kFanOut;
    const std::string name = std::string(kTitles[i % kTitles.size()]) + " " + std::to_string(i);
    const std::string base = isRoot ? std::string("/Users/robin/Documents") : flat[parent].path;
    flat.push_back({name, base + "/" + name, {}});
    (isRoot ? roots : flat[parent].children).push_back(i);
  }
  // Children always come after their parent: assemble from the back.
  std::vector<SnapshotNode> built(count);
  for (std::size_t i = count; i-- > 0;) {
    built[i].name = std::move(flat[i].name);
    built[i].path = std::move(flat[i].path);
    for (const std::size_t child : flat[i].children) built[i].children.push_back(std::move(built[child]));
  }
  Snapshot snapshot{DateTime{std::chrono::seconds{1797582600}}, {}};
  for (const std::size_t root : roots) snapshot.roots.push_back(std::move(built[root]));
  return snapshot;
}

}  // namespace

const std::string& generatedSnapshot(std::size_t count) {
  static std::map<std::size_t, std::string> made;
  auto found = made.find(count);
  if (found == made.end()) found = made.emplace(count, *writeSnapshot(generate(count))).first;
  return found->second;
}

}  // namespace skiffwise::bench
