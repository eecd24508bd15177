#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace skiffwise {

// Bytes in one malloc'd block, never zero-filled, so that a reader may take
// the block over instead of copying it.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  // Takes over block, which malloc gave and which holds size bytes.
  ByteBuffer(char* block, std::size_t size) : block_(block), size_(size) {}
  ByteBuffer(ByteBuffer&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~ByteBuffer() { std::free(block_); }

  // A buffer of its own holding a copy of bytes; throws std::bad_alloc.
  [[nodiscard]] static ByteBuffer copyOf(std::string_view bytes) {
    char* block = static_cast<char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (block == nullptr) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return ByteBuffer(block, bytes.size());
  }

  [[nodiscard]] const char* data() const { return block_; }
  [[nodiscard]] char* data() { return block_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::string_view view() const { return {block_, size_}; }

  // Keeps the first size bytes and gives the rest of the block back; the
  // bytes may move.
  void shrink(std::size_t size);

  // The block, now the caller's to free().
  [[nodiscard]] char* release() {
    size_ = 0;
    return std::exchange(block_, nullptr);
  }

 private:
  char* block_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace skiffwise
