/*
 * Compares the flat and the owned tree in preorder with explicit stacks instead of recursion.
 * levels, ends and next grow and shrink together, one entry for each level being walked.
 */
#include <cstddef>
#include <utility>
#include <vector>

#include "fuzz/oracle/OracleSnapshot.h"

namespace skiffwise::oracle {

bool sameTree(const SnapshotNodes& flat, const std::vector<Node>& owned) {
  std::vector<std::pair<SnapshotNodes::iterator, const std::vector<Node>*>> levels;
  std::vector<SnapshotNodes::iterator> ends;
  std::vector<std::size_t> next;
  if (flat.size() != owned.size()) return false;
  levels.emplace_back(flat.begin(), &owned);
  ends.push_back(flat.end());
  next.push_back(0);
  while (!levels.empty()) {
    auto& [at, nodes] = levels.back();
    if (at == ends.back()) {
      // The sizes matched when the level was pushed; this checks that the iteration gave as many
      // nodes.
      if (next.back() != nodes->size()) return false;
      levels.pop_back();
      ends.pop_back();
      next.pop_back();
      continue;
    }
    const SnapshotNode& node = *at;
    const Node& expected = (*nodes)[next.back()];
    // Advanced before the children are pushed, because that push may move the entry that at refers
    // to.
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

}  // namespace skiffwise::oracle
