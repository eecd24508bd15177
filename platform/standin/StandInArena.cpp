/*
 * Serves memory by moving a pointer through chunks that are freed only together. The arena deletes
 * itself when the last holder is released, or on detach if there is none.
 */
#include "platform/standin/StandInArena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace skiffwise {

StandInArena::~StandInArena() {
  if (current_ != nullptr) *current_ = nullptr;
}

void* StandInArena::allocate(std::size_t size, std::size_t alignment) {
  // The outer modulo turns a full step into none: with alignment 8, address 13 needs (8 - 5) % 8 =
  // 3 bytes and address 16 needs (8 - 0) % 8 = 0.
  const std::size_t padding = (alignment - reinterpret_cast<std::uintptr_t>(next_) % alignment) % alignment;
  if (left_ < padding + size) {
    // Chunks grow with the tree, so that a large one needs few of them.
    const std::size_t chunk = std::max(chunkSize_, size + alignment);
    chunkSize_ = std::min(chunkSize_ * 2, std::size_t{4} << 20);
    chunks_.emplace_back(new std::byte[chunk]);
    next_ = chunks_.back().get();
    left_ = chunk;
    return allocate(size, alignment);
  }
  void* at = next_ + padding;
  next_ += padding + size;
  left_ -= padding + size;
  return at;
}

std::string_view StandInArena::copy(std::string_view text) {
  if (text.empty()) return {};
  auto* bytes = static_cast<char*>(allocate(text.size(), 1));
  std::memcpy(bytes, text.data(), text.size());
  return {bytes, text.size()};
}

const Image* StandInArena::hold(const std::shared_ptr<const Image>& image) {
  if (images_.empty() || images_.back() != image) images_.push_back(image);
  return image.get();
}

void StandInArena::detach() {
  // Cleared first, so that the destructor does not write to the pointer of a platform that is
  // gone.
  current_ = nullptr;
  if (holders_ == 0) delete this;
}

void StandInArena::release() {
  if (--holders_ == 0) delete this;
}

}  // namespace skiffwise
