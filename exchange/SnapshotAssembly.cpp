#include "exchange/SnapshotAssembly.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace skiffwise {

// The block grows and shrinks with realloc, which may move it: ranges get
// their pointers only once it stands still.
static_assert(std::is_trivially_copyable_v<SnapshotNode> && std::is_trivially_destructible_v<SnapshotNode>);

SnapshotAssembly::~SnapshotAssembly() { std::free(nodes_); }

bool SnapshotAssembly::addNode() {
  if (size_ == kMaxNodes) return false;
  if (size_ == capacity_) {
    const std::size_t grown = capacity_ == 0 ? 64 : capacity_ * 2;
    void* block = std::realloc(nodes_, grown * sizeof(SnapshotNode));
    if (block == nullptr) throw std::bad_alloc();
    nodes_ = static_cast<SnapshotNode*>(block);
    capacity_ = grown;
  }
  new (nodes_ + size_) SnapshotNode{};
  ++size_;
  return true;
}

void SnapshotAssembly::close(std::uint32_t index, std::uint32_t count) {
  SnapshotNodes& children = nodes_[index].children;
  children.span_ = size_ - index - 1;
  children.count_ = count;
}

Snapshot SnapshotAssembly::finish(DateTime generated, std::string_view generatedText, std::uint32_t count,
                                  ByteBuffer texts, std::size_t pathBytes) {
  if (size_ > 0 && size_ < capacity_) {
    // A smaller block or, should realloc fail, the one there is.
    if (void* block = std::realloc(nodes_, size_ * sizeof(SnapshotNode)))
      nodes_ = static_cast<SnapshotNode*>(block);
  }
  for (std::uint32_t i = 0; i < size_; ++i) nodes_[i].children.first_ = nodes_ + i + 1;
  Snapshot snapshot;
  snapshot.generated_ = generated;
  snapshot.generatedText_ = generatedText;
  snapshot.roots_.first_ = nodes_;
  snapshot.roots_.span_ = size_;
  snapshot.roots_.count_ = count;
  snapshot.texts_ = std::move(texts);
  snapshot.nodes_.reset(nodes_);
  snapshot.nodeCount_ = size_;
  snapshot.pathBytes_ = pathBytes;
  nodes_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  return snapshot;
}

}  // namespace skiffwise
