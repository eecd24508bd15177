#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/Snapshot.h"

namespace skiffwise {

// The nodes of a snapshot as its reader or builder makes them, in
// pre-order in one growing block, and the snapshot they become.
class SnapshotAssembly {
 public:
  SnapshotAssembly() = default;
  SnapshotAssembly(const SnapshotAssembly&) = delete;
  SnapshotAssembly& operator=(const SnapshotAssembly&) = delete;
  ~SnapshotAssembly();

  // The most nodes a snapshot holds.
  static constexpr std::size_t kMaxNodes = UINT32_MAX;

  // A new node after all the others, or none when the snapshot is full.
  // Throws std::bad_alloc.
  [[nodiscard]] bool addNode();
  [[nodiscard]] std::uint32_t size() const { return size_; }
  [[nodiscard]] StoredNode& node(std::uint32_t index) { return nodes_[index]; }
  // Closes node index: the nodes added since are its descendants, count of
  // them its children.
  void close(std::uint32_t index, std::uint32_t count);

  // The snapshot of these nodes, whose first count siblings are the roots
  // and whose texts, "generated" as the size bytes at generatedAt among
  // them, lie in texts.
  [[nodiscard]] Snapshot finish(DateTime generated, std::size_t generatedAt, std::size_t generatedSize,
                                std::uint32_t count, ByteBuffer texts, std::size_t pathBytes);

 private:
  StoredNode* nodes_ = nullptr;
  std::uint32_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace skiffwise
