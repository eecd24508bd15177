#include "exchange/Snapshot.h"

#include <cstdlib>

namespace skiffwise {

void Snapshot::Free::operator()(SnapshotNode* nodes) const { std::free(nodes); }

Snapshot& Snapshot::operator=(Snapshot&& other) noexcept {
  generated = other.generated;
  roots = other.roots;
  texts_ = std::move(other.texts_);
  nodes_ = std::move(other.nodes_);
  nodeCount_ = other.nodeCount_;
  pathBytes_ = other.pathBytes_;
  other.roots = SnapshotNodes();
  other.nodeCount_ = 0;
  other.pathBytes_ = 0;
  return *this;
}

// The same pre-order with the same numbers of children is the same tree.
bool operator==(const Snapshot& a, const Snapshot& b) {
  if (a.generated != b.generated || a.nodeCount_ != b.nodeCount_ || a.roots.size() != b.roots.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.nodeCount_; ++i) {
    const SnapshotNode& x = a.nodes_.get()[i];
    const SnapshotNode& y = b.nodes_.get()[i];
    if (x.name != y.name || x.path != y.path || x.children.size() != y.children.size()) return false;
  }
  return true;
}

}  // namespace skiffwise
