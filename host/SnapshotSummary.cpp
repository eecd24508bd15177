#include "host/SnapshotSummary.h"

#include <algorithm>
#include <vector>

namespace skiffwise {

SnapshotSummary summarize(const Snapshot& snapshot) {
  // In pre-order, a node's level is one more than that of the nearest
  // open node above it; each open level keeps how many children are left.
  SnapshotSummary summary{snapshot.nodes().size(), 0, 0};
  std::vector<std::size_t> left{snapshot.roots().size()};
  for (const SnapshotNode& node : snapshot.nodes()) {
    while (left.back() == 0) left.pop_back();
    --left.back();
    summary.depth = std::max(summary.depth, left.size());
    left.push_back(node.children.size());
    if (!node.children.empty()) ++summary.branches;
  }
  return summary;
}

}  // namespace skiffwise
