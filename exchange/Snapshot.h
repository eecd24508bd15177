#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "exchange/ByteBuffer.h"
#include "exchange/DateTime.h"
#include "exchange/SnapshotRefusal.h"

namespace skiffwise {

struct SnapshotNode;

// The deepest level of nodes that a snapshot may have, the roots being
// level 1: the document and "roots" are two containers, and each level adds
// an object and its "children", within the reader's bound on containers.
inline constexpr std::size_t kMaxSnapshotDepth = 255;

// Siblings in their snapshot's pre-order array: the roots, or the children
// of one node. Each sibling is followed there by its descendants, which the
// step to the next one passes over.
class SnapshotNodes {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = SnapshotNode;
    using difference_type = std::ptrdiff_t;
    using pointer = const SnapshotNode*;
    using reference = const SnapshotNode&;

    iterator() = default;
    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(iterator, iterator) = default;

   private:
    friend class SnapshotNodes;
    explicit iterator(const SnapshotNode* at) : at_(at) {}
    const SnapshotNode* at_ = nullptr;
  };

  [[nodiscard]] iterator begin() const { return iterator(first_); }
  [[nodiscard]] iterator end() const;
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] const SnapshotNode& front() const { return *first_; }

 private:
  friend class SnapshotAssembly;
  const SnapshotNode* first_ = nullptr;
  // The siblings with all their descendants.
  std::uint32_t span_ = 0;
  std::uint32_t count_ = 0;
};

// One destination folder. Valid while its snapshot lives: the texts are
// views into it and children is a range over its nodes.
struct SnapshotNode {
  std::string_view name;
  std::string_view path;
  SnapshotNodes children;
};

inline SnapshotNodes::iterator SnapshotNodes::end() const { return iterator(first_ + span_); }

inline SnapshotNodes::iterator& SnapshotNodes::iterator::operator++() {
  at_ += 1 + at_->children.span_;
  return *this;
}

// The destination tree in two blocks: the texts, decoded and packed, and the
// nodes in pre-order, so that node t is the destination of tag t. Made by
// readSnapshot or a SnapshotBuilder; freeing it frees the two blocks. It
// changes only as a whole, since every view and range points into it.
class Snapshot {
 public:
  Snapshot(Snapshot&& other) noexcept { *this = std::move(other); }
  Snapshot& operator=(Snapshot&& other) noexcept;

  [[nodiscard]] DateTime generated() const { return generated_; }
  // "generated" as the document has it, escapes decoded; a builder's is
  // the UTC form of the date, or empty past year 9999.
  [[nodiscard]] std::string_view generatedText() const { return generatedText_; }
  [[nodiscard]] const SnapshotNodes& roots() const { return roots_; }
  // Every node, in pre-order.
  [[nodiscard]] std::span<const SnapshotNode> nodes() const { return {nodes_.get(), nodeCount_}; }
  // The length of all paths together.
  [[nodiscard]] std::size_t pathBytes() const { return pathBytes_; }

  // Equal dates and equal trees: the same texts in the same shape.
  friend bool operator==(const Snapshot& a, const Snapshot& b);

 private:
  friend class SnapshotAssembly;
  struct Free {
    void operator()(SnapshotNode* nodes) const;
  };
  Snapshot() = default;

  DateTime generated_{};
  std::string_view generatedText_;
  SnapshotNodes roots_;
  ByteBuffer texts_;
  std::unique_ptr<SnapshotNode, Free> nodes_;
  std::size_t nodeCount_ = 0;
  std::size_t pathBytes_ = 0;
};

// A whole snapshot, or why not; never a part of one. The document's bytes
// become the snapshot's texts: they are decoded where they stand.
[[nodiscard]] std::variant<Snapshot, SnapshotRefusal> readSnapshot(ByteBuffer document);

// The same over a copy of document.
[[nodiscard]] std::variant<Snapshot, SnapshotRefusal> readSnapshot(std::string_view document);

// None when a text is not UTF-8 or the date lies outside years 0000-9999.
[[nodiscard]] std::optional<std::string> writeSnapshot(const Snapshot& snapshot);

}  // namespace skiffwise
