/*
 * Builds a snapshot from calls to open and close, packing the texts in one string and keeping the
 * open nodes on a stack that counts their children.
 */
#include "exchange/SnapshotBuilder.h"

#include <stdexcept>

namespace skiffwise {

SnapshotBuilder& SnapshotBuilder::open(std::string_view name, std::string_view path) {
  if (!nodes_.addNode()) throw std::length_error("a snapshot holds at most 4294967295 nodes");
  // Counted before the push, while the top of the stack is still the parent.
  ++(open_.empty() ? roots_ : open_.back().children);
  open_.push_back({nodes_.size() - 1, 0});
  StoredNode& node = nodes_.node(nodes_.size() - 1);
  // This cast may wrap past 4 GiB, but build then throws before a snapshot uses the offset.
  node.nameAt = static_cast<std::uint32_t>(texts_.size());
  node.nameSize = static_cast<std::uint32_t>(name.size());
  node.pathAt = static_cast<std::uint32_t>(texts_.size() + name.size());
  node.pathSize = static_cast<std::uint32_t>(path.size());
  texts_.append(name).append(path);
  pathBytes_ += path.size();
  return *this;
}

SnapshotBuilder& SnapshotBuilder::close() {
  // Needs an open node.
  nodes_.close(open_.back().node, open_.back().children);
  open_.pop_back();
  return *this;
}

Snapshot SnapshotBuilder::build() {
  while (!open_.empty()) close();
  const std::size_t dateAt = texts_.size();
  texts_ += formatDateTime(generated_).value_or("");
  if (texts_.size() > UINT32_MAX) throw std::length_error("a snapshot's texts hold at most 4 GiB");
  ByteBuffer texts = ByteBuffer::copyOf(texts_);
  const std::size_t dateSize = texts_.size() - dateAt;
  // The date text was only for the copy; its size had to be measured before this cut.
  texts_.resize(dateAt);
  return nodes_.finish(generated_, dateAt, dateSize, roots_, std::move(texts), pathBytes_);
}

}  // namespace skiffwise
