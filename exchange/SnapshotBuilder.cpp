#include "exchange/SnapshotBuilder.h"

#include <stdexcept>

namespace skiffwise {

SnapshotBuilder& SnapshotBuilder::open(std::string_view name, std::string_view path) {
  if (!nodes_.addNode()) throw std::length_error("a snapshot holds at most 4294967295 nodes");
  ++(open_.empty() ? roots_ : open_.back().children);
  open_.push_back({nodes_.size() - 1, 0});
  // The texts find their place once they stop moving.
  spans_.push_back({texts_.size(), name.size(), texts_.size() + name.size(), path.size()});
  texts_.append(name).append(path);
  pathBytes_ += path.size();
  return *this;
}

SnapshotBuilder& SnapshotBuilder::close() {
  nodes_.close(open_.back().node, open_.back().children);
  open_.pop_back();
  return *this;
}

Snapshot SnapshotBuilder::build() {
  while (!open_.empty()) close();
  const std::size_t dateAt = texts_.size();
  texts_ += formatDateTime(generated_).value_or("");
  ByteBuffer texts = ByteBuffer::copyOf(texts_);
  texts_.resize(dateAt);
  for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
    const Texts& span = spans_[i];
    nodes_.node(i).name = std::string_view(texts.data() + span.name, span.nameSize);
    nodes_.node(i).path = std::string_view(texts.data() + span.path, span.pathSize);
  }
  const std::string_view generatedText(texts.data() + dateAt, texts.size() - dateAt);
  return nodes_.finish(generated_, generatedText, roots_, std::move(texts), pathBytes_);
}

}  // namespace skiffwise
