#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/Snapshot.h"
#include "fuzz/oracle/OracleSnapshot.h"

namespace {

using skiffwise::Snapshot;
using skiffwise::SnapshotNode;
using skiffwise::SnapshotNodes;
namespace oracle = skiffwise::oracle;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "snapshot_differential_fuzzer: %s\n", what);
  std::abort();
}

// The same nodes in the same order with the same texts, level by level.
bool sameTree(const SnapshotNodes& flat, const std::vector<oracle::Node>& owned) {
  std::vector<std::pair<SnapshotNodes::iterator, const std::vector<oracle::Node>*>> levels;
  std::vector<SnapshotNodes::iterator> ends;
  std::vector<std::size_t> next;
  if (flat.size() != owned.size()) return false;
  levels.emplace_back(flat.begin(), &owned);
  ends.push_back(flat.end());
  next.push_back(0);
  while (!levels.empty()) {
    auto& [at, nodes] = levels.back();
    if (at == ends.back()) {
      if (next.back() != nodes->size()) return false;
      levels.pop_back();
      ends.pop_back();
      next.pop_back();
      continue;
    }
    const SnapshotNode& node = *at;
    const oracle::Node& expected = (*nodes)[next.back()];
    ++at;
    ++next.back();
    if (node.name != expected.name || node.path != expected.path ||
        node.children.size() != expected.children.size()) {
      return false;
    }
    levels.emplace_back(node.children.begin(), &expected.children);
    ends.push_back(node.children.end());
    next.push_back(0);
  }
  return true;
}

}  // namespace

// The flat reader and the reader it replaced agree on every document: both
// read it, to the same records, or both refuse it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto flat = skiffwise::readSnapshot(document);
  const auto owned = oracle::readSnapshot(document);
  const auto* snapshot = std::get_if<Snapshot>(&flat);
  if ((snapshot != nullptr) != owned.has_value()) {
    if (const auto* refusal = std::get_if<skiffwise::SnapshotRefusal>(&flat)) {
      std::fprintf(stderr, "flat: %s\n", refusal->description().c_str());
    }
    finding(owned ? "the flat reader refuses what the oracle reads"
                  : "the flat reader reads what the oracle refuses");
  }
  if (snapshot == nullptr) return 0;
  if (snapshot->generated != owned->generated) finding("the dates differ");
  if (!sameTree(snapshot->roots, owned->roots)) finding("the trees differ");
  return 0;
}
