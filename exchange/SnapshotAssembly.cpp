/*
 * Grows the pre-order block of nodes and hands it over as a finished snapshot. Nodes are added
 * first, each is closed once its last descendant is in, and finish then gives the block away and
 * leaves the assembly empty.
 */
#include "exchange/SnapshotAssembly.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace skiffwise {

// The block grows and shrinks with realloc, which may move it: ranges get
// their pointers only once it stands still.
static_assert(std::is_trivially_copyable_v<StoredNode> && std::is_trivially_destructible_v<StoredNode>);

SnapshotAssembly::~SnapshotAssembly() { std::free(nodes_); }

bool SnapshotAssembly::addNode() {
  if (size_ == kMaxNodes) return false;
  if (size_ == capacity_) {
    const std::size_t grown = capacity_ == 0 ? 64 : capacity_ * 2;
    // A failed realloc leaves the old block in nodes_, for the destructor to free. A successful
    // one may move it, so a reference from node() does not outlast the next addNode.
    void* block = std::realloc(nodes_, grown * sizeof(StoredNode));
    if (block == nullptr) throw std::bad_alloc();
    nodes_ = static_cast<StoredNode*>(block);
    capacity_ = grown;
  }
  new (nodes_ + size_) StoredNode{};
  ++size_;
  return true;
}

void SnapshotAssembly::close(std::uint32_t index, std::uint32_t count) {
  // Closing node 2 when six nodes stand gives 6 - 2 - 1 = 3 descendants: nodes 3, 4 and 5.
  nodes_[index].descendants = size_ - index - 1;
  nodes_[index].children = count;
}

Snapshot SnapshotAssembly::finish(DateTime generated, std::size_t generatedAt, std::size_t generatedSize,
                                  std::uint32_t count, ByteBuffer texts, std::size_t pathBytes) {
  if (size_ > 0 && size_ < capacity_) {
    // A smaller block or, should realloc fail, the one there is.
    if (void* block = std::realloc(nodes_, size_ * sizeof(StoredNode)))
      nodes_ = static_cast<StoredNode*>(block);
  }
  Snapshot snapshot;
  snapshot.generated_ = generated;
  snapshot.texts_ = std::move(texts);
  // Taken from the texts in their new place, after the move.
  snapshot.generatedText_ = std::string_view(snapshot.texts_.data() + generatedAt, generatedSize);
  snapshot.roots_ = SnapshotNodes(nodes_, snapshot.texts_.data(), size_, count);
  snapshot.nodes_.reset(nodes_);
  snapshot.nodeCount_ = size_;
  snapshot.pathBytes_ = pathBytes;
  // The snapshot owns the block now; the destructor must not free it too.
  nodes_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  return snapshot;
}

}  // namespace skiffwise
