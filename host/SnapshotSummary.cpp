#include "host/SnapshotSummary.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace skiffwise {

SnapshotSummary summarize(const Snapshot& snapshot) {
  SnapshotSummary summary;
  std::vector<std::pair<const SnapshotNode*, std::size_t>> pending;
  for (const auto& root : snapshot.roots) pending.emplace_back(&root, 1);
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    ++summary.destinations;
    summary.depth = std::max(summary.depth, level);
    for (const auto& child : node->children) pending.emplace_back(&child, level + 1);
  }
  return summary;
}

}  // namespace skiffwise
