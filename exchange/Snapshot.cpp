/*
 * Moves, frees and compares snapshots, whose views and ranges point into the blocks that they own.
 */
#include "exchange/Snapshot.h"

#include <cstdlib>
#include <utility>

namespace skiffwise {

void Snapshot::Free::operator()(StoredNode* nodes) const { std::free(nodes); }

Snapshot& Snapshot::operator=(Snapshot&& other) noexcept {
  generated_ = other.generated_;
  // Views and ranges are carried over as they are, counting on both blocks keeping their
  // addresses, and the source is left without pointers into them.
  generatedText_ = std::exchange(other.generatedText_, {});
  roots_ = std::exchange(other.roots_, {});
  texts_ = std::move(other.texts_);
  nodes_ = std::move(other.nodes_);
  nodeCount_ = std::exchange(other.nodeCount_, 0);
  pathBytes_ = other.pathBytes_;
  other.pathBytes_ = 0;
  return *this;
}

// The same pre-order with the same numbers of children is the same tree.
bool operator==(const Snapshot& a, const Snapshot& b) {
  // The number of roots is compared apart, since no stored node counts them.
  if (a.generated_ != b.generated_ || a.nodeCount_ != b.nodeCount_ || a.roots_.size() != b.roots_.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.nodeCount_; ++i) {
    const SnapshotNode x = a.nodes()[i];
    const SnapshotNode y = b.nodes()[i];
    if (x.name != y.name || x.path != y.path || x.children.size() != y.children.size()) return false;
  }
  return true;
}

}  // namespace skiffwise
