#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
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

// One node as its snapshot keeps it, in pre-order: its texts as offsets
// into the snapshot's block of texts, which no snapshot makes longer than
// 4 GiB, and its descendants, which follow it, of which the first children
// are its children.
struct StoredNode {
  std::uint32_t nameAt = 0;
  std::uint32_t nameSize = 0;
  std::uint32_t pathAt = 0;
  std::uint32_t pathSize = 0;
  std::uint32_t descendants = 0;
  std::uint32_t children = 0;
};
static_assert(sizeof(StoredNode) == 24);

// Nodes of a snapshot as they are read: each made on the fly from its
// stored node. Stepping passes over step() nodes.
template <typename Step>
class NodeIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using iterator_concept = std::forward_iterator_tag;
  using value_type = SnapshotNode;
  using difference_type = std::ptrdiff_t;
  using reference = SnapshotNode;

  NodeIterator() = default;
  NodeIterator(const StoredNode* at, const char* texts) : at_(at), texts_(texts) {}
  [[nodiscard]] SnapshotNode operator*() const;
  NodeIterator& operator++() {
    at_ += Step::over(*at_);
    return *this;
  }
  NodeIterator operator++(int) {
    NodeIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(NodeIterator a, NodeIterator b) { return a.at_ == b.at_; }

 private:
  const StoredNode* at_ = nullptr;
  const char* texts_ = nullptr;
};

// To the next sibling: past the node and its descendants.
struct ToSibling {
  static std::size_t over(const StoredNode& node) { return 1 + std::size_t{node.descendants}; }
};

// To the next node in pre-order.
struct ToNext {
  static std::size_t over(const StoredNode&) { return 1; }
};

// Siblings in their snapshot's pre-order array: the roots, or the children
// of one node. Each sibling is followed there by its descendants, which the
// step to the next one passes over.
class SnapshotNodes {
 public:
  using iterator = NodeIterator<ToSibling>;

  SnapshotNodes() = default;
  SnapshotNodes(const StoredNode* first, const char* texts, std::uint32_t span, std::uint32_t count)
      : first_(first), texts_(texts), span_(span), count_(count) {}

  [[nodiscard]] iterator begin() const { return {first_, texts_}; }
  [[nodiscard]] iterator end() const { return {first_ + span_, texts_}; }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] SnapshotNode front() const;

 private:
  const StoredNode* first_ = nullptr;
  const char* texts_ = nullptr;
  // The siblings with all their descendants.
  std::uint32_t span_ = 0;
  std::uint32_t count_ = 0;
};

// Every node of a snapshot, in pre-order.
class AllNodes {
 public:
  using iterator = NodeIterator<ToNext>;

  AllNodes(const StoredNode* first, const char* texts, std::size_t count)
      : first_(first), texts_(texts), count_(count) {}

  [[nodiscard]] iterator begin() const { return {first_, texts_}; }
  [[nodiscard]] iterator end() const { return {first_ + count_, texts_}; }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] SnapshotNode operator[](std::size_t index) const;

 private:
  const StoredNode* first_;
  const char* texts_;
  std::size_t count_;
};

// One destination folder, as a range over its snapshot gives it. Valid
// while its snapshot lives: the texts are views into it and children is a
// range over its nodes.
struct SnapshotNode {
  std::string_view name;
  std::string_view path;
  SnapshotNodes children;
};

template <typename Step>
SnapshotNode NodeIterator<Step>::operator*() const {
  return {std::string_view(texts_ + at_->nameAt, at_->nameSize),
          std::string_view(texts_ + at_->pathAt, at_->pathSize),
          SnapshotNodes(at_ + 1, texts_, at_->descendants, at_->children)};
}

inline SnapshotNode SnapshotNodes::front() const { return *begin(); }

inline SnapshotNode AllNodes::operator[](std::size_t index) const {
  return *iterator(first_ + index, texts_);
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
  [[nodiscard]] AllNodes nodes() const { return {nodes_.get(), texts_.data(), nodeCount_}; }
  // The length of all paths together.
  [[nodiscard]] std::size_t pathBytes() const { return pathBytes_; }

  // Equal dates and equal trees: the same texts in the same shape.
  friend bool operator==(const Snapshot& a, const Snapshot& b);

 private:
  friend class SnapshotAssembly;
  struct Free {
    void operator()(StoredNode* nodes) const;
  };
  Snapshot() = default;

  DateTime generated_{};
  std::string_view generatedText_;
  SnapshotNodes roots_;
  ByteBuffer texts_;
  std::unique_ptr<StoredNode, Free> nodes_;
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
